#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QProgressBar>
#include <QSettings>
#include <QVBoxLayout>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/korvane_doc.h"
#include "app/history_replay.h"
#include "app/korvane_view.h"
#include "app/view_stack.h"
#include "app/optimization_dialog.h"
#include "app/viscous_dialog.h"
#include "app/log_panel.h"
#include "app/new_case_dialog.h"
#include "app/sweep_window.h"
#include "app/view_render.h"
#include "app/question_bar.h"
#include "base/folder_lock.h"
#include "base/option_files.h"
#include "run/case_view.h"
#include "run/history_files.h"
#include "run/initial_blade.h"
#include "run/target_figures.h"
#include "design/settings_file.h"
#include "geometry/blade_export.h"
#include "run/run_driver.h"

namespace korvane {
namespace {

// One command: identifier, menu text, accelerators, and the prompt (status
// bar text and tool tip, separated by a line end).
struct CommandSpec {
  int id;
  const char* text;
  std::vector<QKeySequence> shortcuts;
  const char* prompt;
};

std::vector<CommandSpec> Commands() {
  using namespace command;
  const auto key = [](QKeyCombination combination) { return QKeySequence(combination); };
  return {
      {kFileNew, "&New", {QKeySequence(Qt::CTRL | Qt::Key_N)},
       "Clear the results shown and start the case afresh\nNew"},
      {kFileNewFromProfile, "New Case from a Standard Pro&file...", {},
       "Write a new case folder whose target is a standard blade section in cascade\n"
       "New case from a profile"},
      {kFileOpen, "&Open Case...", {QKeySequence(Qt::CTRL | Qt::Key_O)},
       "Open a case folder (choosing a file in it opens the folder)\nOpen case"},
      {kFileSave, "&Save", {QKeySequence(Qt::CTRL | Qt::Key_S)},
       "Save the case's own settings (NACA layout, panel length, minimum value) in Settings.r; "
       "the other options are saved by their dialogs\nSave"},
      {kFileSaveAs, "Save Case &As...", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
       "Copy the case folder to a new folder and work there\nSave case as"},
      {kFileExportPicture, "Export P&icture...", {},
       "Write the view shown as a PNG, SVG or PDF file\nExport picture"},
      {kFileExportData, "Export &Data...", {},
       "Write the curves shown as CSV files into a folder\nExport data"},
      {kFileExportBlade, "Export &Blade...", {},
       "Write the blade shown as a Selig airfoil file, a CSV file or a DXF drawing\nExport blade"},
      {kFilePrint, "&Print...", {QKeySequence(Qt::CTRL | Qt::Key_P)}, "Print the active document\nPrint"},
      {kFilePrintPreview, "Print Pre&view", {}, "Display full pages\nPrint Preview"},
      {kFilePrintSetup, "P&rint Setup...", {}, "Change the printer and printing options\nPrint Setup"},
      {kAppExit, "E&xit", {QKeySequence(Qt::CTRL | Qt::Key_Q)},
       "Close Korvane (asks first while a run is working)\nExit"},
      {kEditUndo, "&Undo", {key(Qt::CTRL | Qt::Key_Z), key(Qt::ALT | Qt::Key_Backspace)},
       "Undo the last action\nUndo"},
      {kEditCut, "Cu&t", {key(Qt::CTRL | Qt::Key_X), key(Qt::SHIFT | Qt::Key_Delete)},
       "Cut the selection and put it on the Clipboard\nCut"},
      {kEditCopy, "&Copy", {key(Qt::CTRL | Qt::Key_C), key(Qt::CTRL | Qt::Key_Insert)},
       "Copy the view shown to the Clipboard as a picture\nCopy"},
      {kEditPaste, "&Paste", {key(Qt::CTRL | Qt::Key_V), key(Qt::SHIFT | Qt::Key_Insert)},
       "Insert Clipboard contents\nPaste"},
      {kViewWorkspace, "&Working View", {},
       "Show the interactive plots of the design\nWorking view"},
      {kViewClassic, "&Classic Picture", {},
       "Show the picture that prints, scaled to the window\nClassic picture"},
      {kViewLog, "&Log", {}, "Show or hide the run's log\nLog"},
      {kViewToolbar, "&Toolbar", {}, "Show or hide the toolbar\nToggle ToolBar"},
      {kViewStatusBar, "&Status Bar", {}, "Show or hide the status bar\nToggle StatusBar"},
      {kTargetOptions, "Aerodynamic &target...", {},
       "Define the target pressure distribution or profile and the flow\nAerodynamic target"},
      {kGeometryOptions, "&Geometry options...", {},
       "Choose the blade parameterization and its initial design\nGeometry options"},
      {kOptimizationOptions, "O&ptimization options...", {},
       "Choose the optimizer and its settings\nOptimization options"},
      {kConstraints, "&Constraints...", {}, "Define the constraints of the design\nConstraints"},
      {kViscousOptions, "&Boundary layers...", {},
       "March boundary layers in the run and choose the figures the objective penalizes\n"
       "Boundary layers"},
      {kRun, "&Run", {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)},
       "Start the optimization\nRun"},
      {kQuit, "&Stop Run", {QKeySequence(Qt::Key_Escape)},
       "Stop the optimization at the end of the current generation\nStop run"},
      {kAnswerNo, "Answer Continue Questions with &No", {},
       "Answer every question of a run whether to continue with No (this session)\nUnattended"},
      {kIncidenceSweep, "&Incidence Sweep...", {},
       "Solve the case's blade over a range of inlet angles: outlet angle, diffusion factor, loss\n"
       "Incidence sweep"},
      {kConvergenceHistory, "Convergence &History...", {},
       "View the best design at any point of the last run\nConvergence History"},
      {kAppAbout, "&About Korvane...", {},
       "Display program information, version number and copyright\nAbout"},
      {kNextPane, "Next Pane", {QKeySequence(Qt::Key_F6)}, "Switch to the next window pane\nNext Pane"},
      {kPreviousPane, "Previous Pane", {QKeySequence(Qt::SHIFT | Qt::Key_F6)},
       "Switch back to the previous window pane\nPrevious Pane"},
  };
}

// A small drawn glyph for toolbar buttons the icon theme does not provide.
QIcon GlyphIcon(const QString& glyph) {
  QPixmap pixmap(16, 15);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  painter.end();
  return QIcon(pixmap);
}

QIcon ToolIcon(const QStyle* style, int id) {
  using namespace command;
  struct Choice {
    int id;
    const char* theme;
    QStyle::StandardPixmap standard;
    const char* glyph;
  };
  static const Choice choices[] = {
      {kFileNew, "document-new", QStyle::SP_FileIcon, "N"},
      {kFileOpen, "document-open", QStyle::SP_DialogOpenButton, "O"},
      {kFileSave, "document-save", QStyle::SP_DialogSaveButton, "S"},
      {kEditCut, "edit-cut", QStyle::SP_CustomBase, "X"},
      {kEditCopy, "edit-copy", QStyle::SP_CustomBase, "C"},
      {kEditPaste, "edit-paste", QStyle::SP_CustomBase, "V"},
      {kFilePrint, "document-print", QStyle::SP_CustomBase, "P"},
      {kAppAbout, "help-about", QStyle::SP_MessageBoxQuestion, "?"},
      {kRun, "media-playback-start", QStyle::SP_MediaPlay, "R"},
      {kQuit, "media-playback-stop", QStyle::SP_MediaStop, "S"},
  };
  for (const Choice& choice : choices) {
    if (choice.id != id) continue;
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(choice.theme));
    if (!icon.isNull()) return icon;
    if (choice.standard != QStyle::SP_CustomBase) return style->standardIcon(choice.standard);
    return GlyphIcon(QString::fromLatin1(choice.glyph));
  }
  return {};
}

QString ShownFolder(const CaseFolder& folder) {
  return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(folder.Dir().string())).absoluteFilePath());
}

// The folder a path given to Open names: a file opens the folder it is in.
QString CaseFolderOf(const QString& path) {
  const QFileInfo info(path);
  return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

// Files a copy of a case leaves behind: the lock of a working run and the
// temporaries of a file being written.
bool BelongsToTheCase(const QFileInfo& file) {
  const QString name = file.fileName();
  return file.isFile() && name != QLatin1String(".korvane-lock") &&
         !(name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".tmp-")));
}

}  // namespace

bool IsCaseFolder(const QString& dir) {
  const QDir folder(dir);
  return QFileInfo(folder.filePath(QStringLiteral("TargType.r"))).isFile() ||
         QFileInfo(folder.filePath(QStringLiteral("Optimizr.r"))).isFile();
}

bool IsReadOnlyFolder(const QString& dir) {
  const QByteArray path = QFile::encodeName(dir);
  if (::access(path.constData(), W_OK) != 0) return true;
  std::error_code error;
  const std::filesystem::perms perms = std::filesystem::status(path.toStdString(), error).permissions();
  if (error) return false;
  using std::filesystem::perms;
  return (perms & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

std::unique_ptr<QSettings> ShellSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Korvane"), QStringLiteral("korvane"));
}

CMainFrame::CMainFrame(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), services_(this), printer_(QPrinter::HighResolution) {
  setObjectName(QStringLiteral("CMainFrame"));
  document_ = new CKorvaneDoc(state_, services_, this);
  document_->SetDialogParent(this);
  document_->SetLog(&runConsole_);

  // The question bar sits above the view; both fill the window's centre.
  auto* centre = new QWidget(this);
  centre->setObjectName(QStringLiteral("centre"));
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  readOnlyBar_ = CreateReadOnlyBar(centre);
  questionBar_ = new CQuestionBar(centre);
  views_ = new CViewStack(state_, centre);
  startPage_ = CreateStartPage(centre);
  column->addWidget(readOnlyBar_);
  column->addWidget(questionBar_);
  column->addWidget(views_, 1);
  column->addWidget(startPage_, 1);
  document_->SetView(views_);
  setCentralWidget(centre);

  CreateActions();
  CreateDocks();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();

  // Without a printer, printing writes a PDF file into the case folder.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(
        QString::fromStdString((state_.folder.Dir() / "Korvane.pdf").string()));
  }
  printer_.setDocName(QStringLiteral("Korvane"));

  services_.SetPainter([this](bool forWorker) {
    UpdateFlowCalculationsPane();
    if (forWorker) {
      views_->RepaintForWorker();
    } else {
      views_->repaint();
    }
  });
  // A run's messages and questions wait in the question bar, not in boxes.
  services_.SetPresenter([this](const QString& text, MessageButtons buttons) {
    OnQuestion(text, static_cast<int>(buttons));
  });
  connect(questionBar_, &CQuestionBar::answered, this, [this](MessageAnswer answer) {
    services_.AnswerPresented(answer);
    UpdateRunState();
  });
  connect(&services_, &QtWindowServices::messageShown, logPanel_, &CLogPanel::AppendMessage);
  connect(&services_, &QtWindowServices::workerEnded, this, &CMainFrame::OnWorkerEnded);
  // A first start fills most of the screen, the log a strip at the bottom;
  // later starts come back as they were left.
  const QRect screen = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1600, 1000);
  resize(std::min(1440, screen.width() * 9 / 10), std::min(920, screen.height() * 9 / 10));
  resizeDocks({logPanel_}, {150}, Qt::Vertical);
  RestoreSettings();
  UpdateTitle();
  UpdateRunState();
  ApplyCaseSettings();
  ShowCaseContents();
  RememberCase();
}

CMainFrame::~CMainFrame() {
  // The worker uses the state and the services: it must end first.
  services_.JoinWorkers();
}

QAction* CMainFrame::Action(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
  using namespace command;
  for (const CommandSpec& spec : Commands()) {
    auto* action = new QAction(QString::fromLatin1(spec.text), this);
    action->setData(spec.id);
    action->setShortcuts(QList<QKeySequence>(spec.shortcuts.begin(), spec.shortcuts.end()));
    const QString prompt = QString::fromLatin1(spec.prompt);
    const qsizetype split = prompt.indexOf(QLatin1Char('\n'));
    action->setStatusTip(prompt.left(split));
    action->setToolTip(prompt.mid(split + 1));
    action->setIcon(ToolIcon(style(), spec.id));
    action->setIconVisibleInMenu(false);
    actions_[spec.id] = action;
  }

  // Undo, Cut and Paste have nothing to work on: shown, but disabled.
  for (int id : {kEditUndo, kEditCut, kEditPaste}) Action(id)->setEnabled(false);
  Action(kViewToolbar)->setCheckable(true);
  Action(kViewToolbar)->setChecked(true);
  Action(kViewStatusBar)->setCheckable(true);
  Action(kViewStatusBar)->setChecked(true);
  Action(kAnswerNo)->setCheckable(true);
  auto* layouts = new QActionGroup(this);
  for (int id : {kViewWorkspace, kViewClassic}) {
    Action(id)->setCheckable(true);
    layouts->addAction(Action(id));
  }
  Action(kViewWorkspace)->setChecked(true);
  connect(Action(kViewWorkspace), &QAction::triggered, this,
          [this] { views_->SetLayout(ViewLayout::kWorkspace); });
  connect(Action(kViewClassic), &QAction::triggered, this,
          [this] { views_->SetLayout(ViewLayout::kClassic); });
  connect(views_, &CViewStack::layoutChanged, this, [this](ViewLayout layout) {
    Action(layout == ViewLayout::kClassic ? command::kViewClassic : command::kViewWorkspace)
        ->setChecked(true);
    ShellSettings()->setValue(QStringLiteral("view/layout"),
                              layout == ViewLayout::kClassic ? QStringLiteral("classic")
                                                             : QStringLiteral("workspace"));
  });
  connect(Action(kEditCopy), &QAction::triggered, this, [this] { views_->CopyToClipboard(); });
  connect(Action(kFileExportPicture), &QAction::triggered, this, &CMainFrame::OnExportPicture);
  connect(Action(kFileExportData), &QAction::triggered, this, &CMainFrame::OnExportData);
  connect(Action(kFileExportBlade), &QAction::triggered, this, [this] {
    const QString start = QString::fromStdString((state_.folder.Dir() / "blade.dat").string());
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Blade"), start,
        QStringLiteral("Selig airfoil file (*.dat);;CSV file (*.csv);;DXF drawing (*.dxf)"));
    if (!path.isEmpty()) ExportBlade(path);
  });
  connect(views_, &CViewStack::replayRequested, this, &CMainFrame::OnReplayRequested);

  connect(Action(kFileNew), &QAction::triggered, this, [this] {
    if (!state_.runActive.load()) document_->OnNewDocument();
  });
  connect(Action(kFileOpen), &QAction::triggered, this, &CMainFrame::OnOpenCase);
  connect(Action(kIncidenceSweep), &QAction::triggered, this, [this] {
    // A window of its own beside the main one; it closes with the program.
    auto* sweep = new CSweepWindow(state_.folder, state_.settings.maxPanelLength, services_, this);
    sweep->setAttribute(Qt::WA_DeleteOnClose);
    sweep->show();
  });
  connect(Action(kFileNewFromProfile), &QAction::triggered, this, [this] {
    const QString start =
        QFileInfo(ShownFolder(state_.folder)).absolutePath() + QStringLiteral("/new-case");
    CNewCaseDlg dialog(services_, start, this);
    if (dialog.exec() == QDialog::Accepted) {
      SwitchCaseFolder(QString::fromStdString(dialog.Request().caseDir));
    }
  });
  connect(Action(kFileSave), &QAction::triggered, this, [this] { SaveCaseSettings(); });
  connect(Action(kFileSaveAs), &QAction::triggered, this, &CMainFrame::OnSaveCaseAs);
  connect(Action(kFilePrint), &QAction::triggered, this, &CMainFrame::OnPrint);
  connect(Action(kFilePrintPreview), &QAction::triggered, this, &CMainFrame::OnPrintPreview);
  connect(Action(kFilePrintSetup), &QAction::triggered, this, &CMainFrame::OnPrintSetup);
  connect(Action(kAppExit), &QAction::triggered, this, &QWidget::close);
  connect(Action(kTargetOptions), &QAction::triggered, this, [this] { document_->OnTargetOptions(); });
  connect(Action(kGeometryOptions), &QAction::triggered, this,
          [this] { document_->OnGeometryOptions(); });
  connect(Action(kOptimizationOptions), &QAction::triggered, this,
          [this] { EditOptimizationOptions(state_, services_, this); });
  connect(Action(kConstraints), &QAction::triggered, this, [this] { document_->OnConstraints(); });
  connect(Action(kViscousOptions), &QAction::triggered, this,
          [this] { EditViscousOptions(state_.folder, services_, this, &runConsole_); });
  connect(Action(kConvergenceHistory), &QAction::triggered, this,
          [this] { document_->OnConvergenceHistory(); });
  connect(Action(kRun), &QAction::triggered, this, &CMainFrame::OnRun);
  connect(Action(kQuit), &QAction::triggered, this, &CMainFrame::OnQuit);
  connect(Action(kAnswerNo), &QAction::toggled, this,
          [this](bool on) { services_.SetAnswerQuestionsNo(on); });
  connect(Action(kAppAbout), &QAction::triggered, this, &CMainFrame::OnAbout);
  connect(Action(kNextPane), &QAction::triggered, this, [this] { focusNextChild(); });
  connect(Action(kPreviousPane), &QAction::triggered, this, [this] { focusPreviousChild(); });
  // The pane commands are in no menu: the window itself carries them.
  addAction(Action(kNextPane));
  addAction(Action(kPreviousPane));
}

QWidget* CMainFrame::CreateStartPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("startPage"));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(48, 36, 48, 36);
  auto* title = new QLabel(QStringLiteral("<h2>Korvane</h2>"), page);
  startReason_ = new QLabel(page);
  startReason_->setObjectName(QStringLiteral("startReason"));
  startReason_->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  auto* newCase = new QPushButton(QStringLiteral("New Case from a Standard Profile..."), page);
  newCase->setObjectName(QStringLiteral("startNew"));
  auto* open = new QPushButton(QStringLiteral("Open Case..."), page);
  open->setObjectName(QStringLiteral("startOpen"));
  buttons->addWidget(newCase);
  buttons->addWidget(open);
  buttons->addStretch(1);
  startRecent_ = new QListWidget(page);
  startRecent_->setObjectName(QStringLiteral("startRecent"));
  startRecent_->setMaximumWidth(900);
  outer->addWidget(title);
  outer->addWidget(startReason_);
  outer->addSpacing(12);
  outer->addLayout(buttons);
  outer->addSpacing(12);
  outer->addWidget(new QLabel(QStringLiteral("<b>Recent cases</b> (double-click to open)"), page));
  outer->addWidget(startRecent_, 1);
  connect(newCase, &QPushButton::clicked, this, [this] { Action(command::kFileNewFromProfile)->trigger(); });
  connect(open, &QPushButton::clicked, this, [this] { Action(command::kFileOpen)->trigger(); });
  connect(startRecent_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const QString dir = item->data(Qt::UserRole).toString();
    if (!dir.isEmpty()) SwitchCaseFolder(dir);
  });
  page->hide();
  return page;
}

QFrame* CMainFrame::CreateReadOnlyBar(QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(QStringLiteral("readOnlyBar"));
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, QColor(255, 243, 205));
  bar->setPalette(palette);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  auto* text = new QLabel(QString::fromLatin1(kReadOnlyCaseText), bar);
  text->setObjectName(QStringLiteral("readOnlyText"));
  auto* saveAs = new QPushButton(QStringLiteral("Save Case As..."), bar);
  saveAs->setObjectName(QStringLiteral("readOnlySaveAs"));
  row->addWidget(text, 1);
  row->addWidget(saveAs);
  connect(saveAs, &QPushButton::clicked, this, &CMainFrame::OnSaveCaseAs);
  bar->hide();
  return bar;
}

void CMainFrame::UpdateCasePages() {
  views_->setVisible(hasCase_);
  startPage_->setVisible(!hasCase_);
  if (!hasCase_) {
    startReason_->setText(
        QStringLiteral("%1 is not a case folder: it holds no TargType.r or Optimizr.r. Start a new "
                       "case, or open one.")
            .arg(ShownFolder(state_.folder)));
  }
  readOnlyBar_->setVisible(hasCase_ && IsReadOnlyFolder(ShownFolder(state_.folder)));
  UpdateRecentMenu();
  UpdateRunState();
}

void CMainFrame::CreateDocks() {
  logPanel_ = new CLogPanel(runConsole_, this);
  addDockWidget(Qt::BottomDockWidgetArea, logPanel_);
  QAction* toggle = Action(command::kViewLog);
  toggle->setCheckable(true);
  toggle->setChecked(true);
  connect(toggle, &QAction::toggled, logPanel_, &QWidget::setVisible);
  // The action is the context: while the window is destroyed the panel
  // hides after the actions are gone.
  connect(logPanel_, &QDockWidget::visibilityChanged, toggle,
          [this, toggle](bool) { toggle->setChecked(logPanel_->isVisibleTo(this)); });
}

void CMainFrame::CreateMenus() {
  using namespace command;
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (int id : {kFileNew, kFileNewFromProfile, kFileOpen}) file->addAction(Action(id));
  recentMenu_ = file->addMenu(QStringLiteral("Recent &Cases"));
  recentMenu_->setObjectName(QStringLiteral("recentCases"));
  for (int id : {kFileSave, kFileSaveAs}) file->addAction(Action(id));
  file->addSeparator();
  for (int id : {kFileExportPicture, kFileExportData, kFileExportBlade}) file->addAction(Action(id));
  file->addSeparator();
  for (int id : {kFilePrint, kFilePrintPreview, kFilePrintSetup}) file->addAction(Action(id));
  file->addSeparator();
  file->addAction(Action(kAppExit));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->addAction(Action(kEditUndo));
  edit->addSeparator();
  for (int id : {kEditCut, kEditCopy, kEditPaste}) edit->addAction(Action(id));

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  for (int id : {kViewWorkspace, kViewClassic}) view->addAction(Action(id));
  view->addSeparator();
  for (int id : {kViewLog, kViewToolbar, kViewStatusBar}) view->addAction(Action(id));

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  for (int id : {kTargetOptions, kGeometryOptions, kOptimizationOptions, kConstraints,
                 kViscousOptions}) {
    options->addAction(Action(id));
  }
  options->addSeparator();
  options->addAction(Action(kConvergenceHistory));

  QMenu* analysis = menuBar()->addMenu(QStringLiteral("&Analysis"));
  analysis->addAction(Action(kIncidenceSweep));

  QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
  for (int id : {kRun, kQuit}) run->addAction(Action(id));
  run->addSeparator();
  run->addAction(Action(kAnswerNo));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(Action(kAppAbout));
}

void CMainFrame::CreateToolBar() {
  using namespace command;
  toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolBar_->setObjectName(QStringLiteral("toolBar%1").arg(kViewToolbar));
  toolBar_->setIconSize(QSize(16, 15));
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setMovable(true);
  for (int id : {kFileNew, kFileOpen}) toolBar_->addAction(Action(id));
  toolBar_->addSeparator();
  for (int id : {kRun, kQuit}) toolBar_->addAction(Action(id));
  toolBar_->addSeparator();
  for (int id : {kEditCopy, kFilePrint, kAppAbout}) toolBar_->addAction(Action(id));
  addToolBar(Qt::TopToolBarArea, toolBar_);

  connect(Action(kViewToolbar), &QAction::toggled, toolBar_, &QWidget::setVisible);
  QAction* toggle = Action(kViewToolbar);
  connect(toolBar_, &QToolBar::visibilityChanged, toggle,
          [this, toggle] { toggle->setChecked(toolBar_->isVisibleTo(this)); });
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar%1").arg(command::kViewStatusBar));
  // The message pane: the prompts of the commands.
  messagePane_ = new QLabel(bar);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  bar->addWidget(messagePane_, 1);
  runStatePane_ = new QLabel(bar);
  runStatePane_->setObjectName(QStringLiteral("runStatePane"));
  bar->addPermanentWidget(runStatePane_);
  progress_ = new QProgressBar(bar);
  progress_->setObjectName(QStringLiteral("runProgress"));
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  progress_->hide();
  bar->addPermanentWidget(progress_);
  flowPane_ = new QLabel(QStringLiteral("NFEs"), bar);
  flowPane_->setObjectName(QStringLiteral("flowCalculationsPane"));
  flowPane_->setMinimumWidth(140);
  bar->addPermanentWidget(flowPane_);

  connect(Action(command::kViewStatusBar), &QAction::toggled, bar, &QWidget::setVisible);

  // A tick every 100 ms keeps the panes up to date while a run works.
  statusTimer_ = new QTimer(this);
  statusTimer_->setInterval(100);
  connect(statusTimer_, &QTimer::timeout, this, [this] {
    UpdateFlowCalculationsPane();
    UpdateRunState();
  });
  statusTimer_->start();
}

void CMainFrame::UpdateFlowCalculationsPane() {
  flowPane_->setEnabled(true);
  flowPane_->setText(QString::asprintf("Flow calculations: %d", state_.monitor.Nfe()));
}

void CMainFrame::UpdateTitle() {
  const QString name = QFileInfo(ShownFolder(state_.folder)).fileName();
  setWindowTitle(QStringLiteral("%1 \u2014 Korvane").arg(name.isEmpty() ? ShownFolder(state_.folder) : name));
  setWindowFilePath(ShownFolder(state_.folder));
}

void CMainFrame::UpdateRunState() {
  using namespace command;
  const bool running = state_.runActive.load();
  Action(kRun)->setEnabled(!running && hasCase_);
  Action(kQuit)->setEnabled(running);
  // Nothing that resets the view or changes the case while a run works:
  // the run goes on publishing into the view it started with.
  Action(kFileNew)->setEnabled(!running);
  Action(kFileOpen)->setEnabled(!running);
  Action(kFileNewFromProfile)->setEnabled(!running);
  Action(kFileSaveAs)->setEnabled(!running);
  Action(kFileSave)->setEnabled(!running);
  recentMenu_->setEnabled(!running);

  QString text;
  if (running) {
    struct Progress {
      bool de;
      int generation;
      int limit;
    };
    const Progress progress = state_.monitor.Read([](const MonitorState& m) {
      return Progress{m.deVariableCount > 0, m.generation, m.generationLimit};
    });
    if (services_.MessageWaiting()) {
      text = QStringLiteral("Waiting for an answer");
    } else if (progress.de && progress.limit > 0) {
      text = QStringLiteral("Running: generation %1 of %2").arg(progress.generation).arg(progress.limit);
    } else {
      text = QStringLiteral("Running");
    }
    if (progress.de && progress.limit > 0) {
      progress_->setRange(0, progress.limit);
      progress_->setValue(std::min(progress.generation, progress.limit));
    } else {
      progress_->setRange(0, 0);  // busy: no generations to count
    }
    progress_->show();
  } else {
    // A run that has ended shows its progress complete, whatever generation
    // the bar last saw; before the first run and after an error, no bar.
    const bool ended = lastOutcome_ == static_cast<int>(RunOutcome::kCompleted) ||
                       lastOutcome_ == static_cast<int>(RunOutcome::kStopped);
    if (ended) {
      progress_->setRange(0, 1);
      progress_->setValue(1);
      progress_->show();
    } else {
      progress_->hide();
    }
    switch (lastOutcome_) {
      case -1:
        text = finishedShown_ ? QStringLiteral("Finished run shown") : QStringLiteral("Idle");
        break;
      case static_cast<int>(RunOutcome::kCompleted):
        text = QStringLiteral("Finished");
        break;
      case static_cast<int>(RunOutcome::kStopped):
        text = QStringLiteral("Stopped at a message");
        break;
      case static_cast<int>(RunOutcome::kNotOptimized):
        text = QStringLiteral("Not run");
        break;
      default:
        text = QStringLiteral("Ended with an error");
        break;
    }
  }
  if (runStatePane_->text() != text) runStatePane_->setText(text);
}

void CMainFrame::OnRun() {
  if (state_.runActive.load()) {
    services_.ShowMessage(
        "A run is already working. Wait until it has ended, or stop it with Stop run.");
    return;
  }
  if (!hasCase_) {
    services_.ShowMessage(ShownFolder(state_.folder).toStdString() +
                          " is not a case folder. Start a new case or open one first.");
    return;
  }
  // One run per case folder: a folder another run (korvane-cli, a second
  // window) works in is refused before anything is touched. The worker
  // holds the lock until its run has ended.
  std::string busy;
  auto lock = std::make_shared<FolderLock>(FolderLock::Take(state_.folder.Dir(), &busy));
  if (!*lock) {
    services_.ShowMessage(busy);
    return;
  }
  state_.monitor.Update([](MonitorState& m) {
    m.newRun = true;
    m.viscous = ViscousView{};
    m.optimizationComplete = false;
    m.deVariableCount = 0;
    m.nfe = 0;
    m.runStarted = true;
  });

  // The run reads the target and geometry kinds again; the view follows
  // them from the start of the run.
  std::string word;
  int flag = 0;
  if (ReadNameAndFlag(state_.folder, "TargType.r", &word, &flag, shellConsole_)) {
    state_.shell.SetTargetKind(TargetKindOfWord(word));
  }
  if (ReadNameAndFlag(state_.folder, "GeomType.r", &word, &flag, shellConsole_)) {
    state_.shell.SetGeometryKind(GeometryKindOfWord(word));
  }
  if (!state_.shell.targetLoaded) {
    state_.shell.targetLoaded = true;
    LoadTarget(state_, shellConsole_);
  }

  state_.runActive.store(true);
  messagePane_->clear();  // the figures of the previous run
  logPanel_->Clear();
  UpdateRunState();
  runResult_ = std::make_shared<RunResult>();
  AppState& state = state_;
  WindowServices& services = services_;
  Console& console = runConsole_;
  const CaseFolder folder = state_.folder;
  const int threads = runThreads_;
  const std::shared_ptr<RunResult> result = runResult_;
  services_.StartWorker([&state, &services, &console, folder, threads, result, lock] {
    // No terminal: the streamline prompts read nothing and count as "no".
    const RunContext context{folder,           *state.run, state.monitor, services, state.settings,
                             state.generators, console,    nullptr,       threads};
    const RunOutcome outcome = RunOptimization(context, &result->fatalText);
    // How close the best design came: the verdict ends the console log (and
    // the log panel), the figures go to the status bar. A fatal error ended
    // the run where it happened and has the last word.
    if (outcome != RunOutcome::kFatal) {
      const RunState& run = *state.run;
      const TargetFigures figures =
          state.monitor.Read([&](const MonitorState& m) { return MeasureBestDesign(run, m); });
      if (AppendVerdictToLog(folder, figures) && figures.verdict != TargetVerdict::kNone) {
        console.Write("\n" + VerdictSentence(figures) + "\n");
      }
      const std::optional<double> finalError =
          run.bestError >= 0.0 ? std::optional<double>(run.bestError) : std::nullopt;
      result->figures = FiguresStatusLine(finalError, figures);
    }
    result->outcome.store(static_cast<int>(outcome));
    *lock = FolderLock();  // the folder is free again
  });
}

void CMainFrame::OnWorkerEnded() {
  if (!state_.runActive.load() || services_.WorkerActive()) return;
  state_.runActive.store(false);
  document_->OnRunEnded();
  const int outcome = runResult_ != nullptr ? runResult_->outcome.load() : -1;
  lastOutcome_ = outcome;
  if (runResult_ != nullptr) messagePane_->setText(QString::fromStdString(runResult_->figures));
  logPanel_->Poll();
  UpdateRunState();
  // The run's improvements, for the replay slider.
  std::vector<std::pair<int, double>> history;
  ReadImprovements(state_.folder, &history);
  views_->SetRecordedHistory(std::move(history));
  views_->update();
  // An option-file stop and an optimizer that did not run have reported
  // themselves (message, run console); any other ending but completion is
  // an error, and the window stays.
  if (outcome != static_cast<int>(RunOutcome::kCompleted) &&
      outcome != static_cast<int>(RunOutcome::kStopped) &&
      outcome != static_cast<int>(RunOutcome::kNotOptimized) && !closeWhenRunEnds_) {
    const std::string text = runResult_ != nullptr ? runResult_->fatalText : std::string();
    services_.ShowMessage("The run ended with an error:\n" +
                          (text.empty() ? std::string("see stdout.out in the case folder.") : text));
  }
  emit runFinished(outcome);
  if (closeWhenRunEnds_) close();
}

void CMainFrame::OnQuit() {
  // A question of the run is waiting: Stop answers it No, which ends the
  // run, instead of asking a second question on top of it.
  if (services_.MessageWaiting()) {
    state_.monitor.RequestStop();
    questionBar_->Dismiss();
    services_.AnswerPresented(MessageAnswer::kNo);
    UpdateRunState();
    return;
  }
  if (services_.AskYesNo(kQuitQuestion)) state_.monitor.RequestStop();
}

void CMainFrame::OnQuestion(const QString& text, int buttons) {
  questionBar_->Ask(text, static_cast<MessageButtons>(buttons));
  UpdateRunState();
  // A window in the background says that it waits.
  QApplication::alert(this);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!state_.runActive.load()) {
    SaveSettings();
    event->accept();
    return;
  }
  event->ignore();
  if (closeWhenRunEnds_) return;
  // A question of the run is waiting: answering it No stops the run, which
  // then writes its files, and the window closes. No second box is shown.
  if (services_.MessageWaiting()) {
    closeWhenRunEnds_ = true;
    state_.monitor.RequestStop();
    questionBar_->Dismiss();
    services_.AnswerPresented(MessageAnswer::kNo);
    statusBar()->showMessage(QStringLiteral("Closing when the run has ended..."));
    return;
  }
  // The program's own question: never on top of another box.
  if (QApplication::activeModalWidget() != nullptr) return;
  if (services_.AskYesNo("A run is working. Do you want to stop it and close Korvane?\n"
                         "(Korvane closes when the run has ended; a Differential Evolution run "
                         "ends at its next generation.)")) {
    closeWhenRunEnds_ = true;
    state_.monitor.RequestStop();
    // A question the run asked meanwhile is answered so that it stops.
    if (services_.MessageWaiting()) {
      questionBar_->Dismiss();
      services_.AnswerPresented(MessageAnswer::kNo);
    }
    statusBar()->showMessage(QStringLiteral("Closing when the run has ended..."));
  }
}

bool CMainFrame::SwitchCaseFolder(const QString& path) {
  if (state_.runActive.load()) {
    services_.ShowMessage("A run is working. The case folder can be changed when it has ended.");
    return false;
  }
  const QString dir = CaseFolderOf(path);
  if (!QFileInfo::exists(path) || !QFileInfo(dir).isDir()) {
    services_.ShowMessage(path.toStdString() + " is not a folder.");
    return false;
  }
  state_.folder = CaseFolder(std::filesystem::path(dir.toStdString()));
  // What is shown belongs to the previous case.
  document_->OnNewDocument();
  lastOutcome_ = -1;
  logPanel_->Clear();
  if (printer_.outputFormat() == QPrinter::PdfFormat) {
    printer_.setOutputFileName(
        QString::fromStdString((state_.folder.Dir() / "Korvane.pdf").string()));
  }
  UpdateTitle();
  UpdateRunState();
  ApplyCaseSettings();
  ShowCaseContents();
  RememberCase();
  return true;
}

void CMainFrame::OnOpenCase() {
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Case Folder"),
                                                        ShownFolder(state_.folder));
  if (!dir.isEmpty()) SwitchCaseFolder(dir);
}

bool CMainFrame::SaveCaseAs(const QString& path) {
  if (state_.runActive.load()) {
    services_.ShowMessage("A run is working. The case can be copied when it has ended.");
    return false;
  }
  const QString source = ShownFolder(state_.folder);
  const QString target = QFileInfo(path).absoluteFilePath();
  if (QDir(target) == QDir(source)) {
    services_.ShowMessage("Choose another folder than the case folder itself.");
    return false;
  }
  QDir dir(target);
  if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    services_.ShowMessage(target.toStdString() +
                          " is not empty. Choose a new or empty folder for the copy.");
    return false;
  }
  if (!QDir().mkpath(target)) {
    services_.ShowMessage("Cannot create the folder " + target.toStdString() + ".");
    return false;
  }
  // The case's own files, the folder's subfolders left out: a case is
  // flat, and the copy must not wander into a folder it was put in.
  const QFileInfoList files =
      QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& file : files) {
    if (!BelongsToTheCase(file) || file.isSymLink()) continue;
    const QString copy = dir.filePath(file.fileName());
    if (!QFile::copy(file.absoluteFilePath(), copy)) {
      services_.ShowMessage("Cannot copy " + file.fileName().toStdString() + " to " +
                            target.toStdString() + "; the copy is incomplete.");
      return false;
    }
  }
  return SwitchCaseFolder(target);
}

void CMainFrame::OnSaveCaseAs() {
  const QString dir = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Save Case As: choose a new or empty folder"), ShownFolder(state_.folder));
  if (!dir.isEmpty()) SaveCaseAs(dir);
}

QStringList CMainFrame::RecentCases() const {
  return ShellSettings()->value(QStringLiteral("recentCases")).toStringList();
}

void CMainFrame::RememberCase() {
  // A folder that is not a case is not offered again.
  if (!hasCase_) return;
  QStringList recent = RecentCases();
  const QString dir = ShownFolder(state_.folder);
  recent.removeAll(dir);
  recent.prepend(dir);
  while (recent.size() > kRecentCases) recent.removeLast();
  ShellSettings()->setValue(QStringLiteral("recentCases"), recent);
  UpdateRecentMenu();
}

void CMainFrame::UpdateRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = RecentCases();
  for (qsizetype i = 0; i < recent.size(); ++i) {
    const QString dir = recent[i];
    QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(dir));
    item->setData(dir);
    connect(item, &QAction::triggered, this, [this, dir] { SwitchCaseFolder(dir); });
  }
  if (recent.isEmpty()) recentMenu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
  if (startRecent_ != nullptr) {
    startRecent_->clear();
    for (const QString& dir : recent) {
      auto* item = new QListWidgetItem(dir, startRecent_);
      item->setData(Qt::UserRole, dir);
    }
  }
}

void CMainFrame::RestoreSettings() {
  const std::unique_ptr<QSettings> settings = ShellSettings();
  const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  const QByteArray layout = settings->value(QStringLiteral("window/state")).toByteArray();
  if (!layout.isEmpty()) restoreState(layout);
  const bool classic = settings->value(QStringLiteral("view/layout")).toString() == QLatin1String("classic");
  views_->SetLayout(classic ? ViewLayout::kClassic : ViewLayout::kWorkspace);
  Action(classic ? command::kViewClassic : command::kViewWorkspace)->setChecked(true);
}

void CMainFrame::SaveSettings() {
  const std::unique_ptr<QSettings> settings = ShellSettings();
  settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings->setValue(QStringLiteral("window/state"), saveState());
}

void CMainFrame::ApplyCaseSettings() {
  // The case's own settings, or the defaults for a case without them.
  SessionSettings settings;
  bool found = false;
  StringConsole messages;
  if (const Status read = ReadCaseSettings(state_.folder, &settings, &found, messages); !read) {
    // A file that cannot be read leaves the defaults, and says why.
    logPanel_->AppendMessage(QString::fromStdString(read.message), false);
  }
  state_.settings.nacaTarget = settings.nacaTarget;
  state_.settings.maxPanelLength = settings.maxPanelLength;
  state_.settings.minimumValue = settings.minimumValue;
  state_.settings.design = settings.design;
}

bool CMainFrame::SaveCaseSettings() {
  if (state_.runActive.load()) return false;
  bool found = false;
  SessionSettings stored;
  NullConsole quiet;
  // Whether the case has a file at all; an unreadable one is rewritten.
  static_cast<void>(ReadCaseSettings(state_.folder, &stored, &found, quiet));
  // A case at the defaults needs no file; one that has a file keeps it
  // up to date.
  if (!found && IsDefaultSettings(state_.settings)) {
    statusBar()->showMessage(
        QStringLiteral("Nothing to save: the settings are the defaults, and every option was "
                       "saved when its dialog closed."),
        5000);
    return true;
  }
  StringConsole messages;
  if (const Status written = WriteCaseSettings(state_.folder, state_.settings, messages); !written) {
    services_.ShowMessage(written.message + ".");
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Settings saved in Settings.r"), 5000);
  return true;
}

void CMainFrame::ShowCaseContents() {
  hasCase_ = IsCaseFolder(ShownFolder(state_.folder));
  // Nothing of a previous case stays: its target, kinds and whatever its run
  // published are replaced by this case's, or by none.
  state_.shell = ShellState{};
  state_.monitor.Update([](MonitorState& m) { m = MonitorState{}; });
  finishedShown_ = false;
  // The target as the case names it, drawn before any run.
  state_.shell.targetKind = ReadTargetKind(state_.folder, shellConsole_);
  const int geometry = ReadGeometryType(state_.folder, shellConsole_);
  if (geometry >= 0) state_.shell.geometryType = geometry;
  if (state_.shell.KnownTargetKind()) {
    LoadTarget(state_, shellConsole_);
    state_.shell.targetLoaded = state_.shell.target.count > 0;
  }
  // The initial blade, built for a look: nothing is written into the case.
  std::vector<FilePoint> initial;
  BladeProfile blade;
  if (BuildInitialContour(state_.folder, state_.settings.maxPanelLength, &blade)) {
    initial.reserve(static_cast<size_t>(blade.count));
    for (int j = 0; j < blade.count; ++j) {
      initial.push_back(FilePoint{blade.x[static_cast<size_t>(j)], blade.y[static_cast<size_t>(j)]});
    }
  }
  views_->SetInitialBlade(std::move(initial));
  // A finished run is shown as it was left: its best blade and Cp, its
  // convergence and its final status, read back as `korvane --render` reads
  // them. Its options go into the run state, which the view reads between
  // runs.
  auto finished = std::make_unique<CaseView>();
  std::string why;
  if (hasCase_ && ReadCaseView(state_.folder.Dir(), finished.get(), &why)) {
    auto inputs = std::make_unique<ViewInputs>();
    auto plot = std::make_unique<ConvergencePlot>();
    CaseViewInputs(*finished, inputs.get(), plot.get());
    state_.monitor.Update([&](MonitorState& m) {
      m = inputs->monitor;
      m.newRun = false;
      m.newBest = false;
    });
    SetRunOptions(finished->options, state_.run.get());
    views_->SetConvergencePlot(*plot);
    views_->SetRecordedHistory(std::move(finished->history));
    finishedShown_ = true;
  } else {
    // The improvements the case's last run recorded, for the replay slider.
    std::vector<std::pair<int, double>> history;
    ReadImprovements(state_.folder, &history);
    views_->SetRecordedHistory(std::move(history));
  }
  UpdateCasePages();
  views_->update();
}

CKorvaneView* CMainFrame::View() const { return views_->ClassicView(); }

void CMainFrame::OnExportPicture() {
  const QString start = QString::fromStdString((state_.folder.Dir() / "Korvane.png").string());
  QString filter;
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export Picture"), start,
      QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"), &filter);
  if (path.isEmpty()) return;
  QString error;
  if (!views_->ExportPicture(path, views_->Layout(), &error)) {
    services_.ShowMessage("The picture could not be written: " + error.toStdString());
  } else {
    statusBar()->showMessage(QStringLiteral("Picture written to %1").arg(path), 5000);
  }
}

void CMainFrame::OnExportData() {
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Export Data into Folder"),
                                                        ShownFolder(state_.folder));
  if (dir.isEmpty()) return;
  QString error;
  if (!views_->ExportData(dir, &error)) {
    services_.ShowMessage("The data could not be written: " + error.toStdString());
  } else {
    statusBar()->showMessage(QStringLiteral("Data written to %1").arg(dir), 5000);
  }
}

bool CMainFrame::ExportBlade(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  BladeFileFormat format = BladeFileFormat::kSelig;
  if (suffix == QLatin1String("csv")) {
    format = BladeFileFormat::kCsv;
  } else if (suffix == QLatin1String("dxf")) {
    format = BladeFileFormat::kDxf;
  } else if (suffix != QLatin1String("dat")) {
    services_.ShowMessage("Export blade: end the file name in .dat (Selig), .csv or .dxf.");
    return false;
  }
  // The blade the window shows: the run's best (or the replayed) design,
  // else the case's initial blade, built without writing into the case.
  BladeProfile blade;
  state_.monitor.Read([&](const MonitorState& m) {
    blade.count = std::clamp(m.bladeCount, 0, kMaxContourPoints);
    for (int j = 0; j < blade.count; ++j) {
      blade.x[static_cast<size_t>(j)] = m.bladeX[static_cast<size_t>(j + 1)];
      blade.y[static_cast<size_t>(j)] = m.bladeY[static_cast<size_t>(j + 1)];
    }
    return 0;
  });
  if (blade.count == 0) {
    if (const Status built = BuildInitialContour(state_.folder, state_.settings.maxPanelLength, &blade);
        !built) {
      services_.ShowMessage("There is no blade to export: " + built.message + ".");
      return false;
    }
  }
  const std::string name = QFileInfo(ShownFolder(state_.folder)).fileName().toStdString();
  if (const Status written =
          WriteBladeFile(std::filesystem::path(path.toStdString()), format, blade, name);
      !written) {
    services_.ShowMessage("The blade could not be written: " + written.message + ".");
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Blade written to %1").arg(path), 5000);
  return true;
}

void CMainFrame::OnReplayRequested(int improvement) {
  // The replay rebuilds designs in the run state that a working run uses.
  if (state_.runActive.load()) {
    services_.ShowMessage(
        "A run is working. The convergence history can be viewed when it has ended.");
    return;
  }
  CViewStack* views = views_;
  ReplayRecordedDesign(state_, services_, shellConsole_, &improvement,
                       [views](std::vector<std::pair<int, double>> points) {
                         if (points.empty()) {
                           views->ClearReplayPlot();
                         } else {
                           views->SetReplayPlot(std::move(points));
                         }
                       });
  views_->repaint();
}

bool CMainFrame::PrintTo(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  views_->PaintOn(painter, page);
  return painter.end();
}

void CMainFrame::OnPrint() {
  QPrintDialog dialog(&printer_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintTo(printer_)) services_.ShowMessage("The printer could not be opened.");
}

void CMainFrame::OnPrintPreview() {
  QPrintPreviewDialog dialog(&printer_, this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { PrintTo(*printer); });
  dialog.exec();
}

void CMainFrame::OnPrintSetup() {
  QPageSetupDialog dialog(&printer_, this);
  dialog.exec();
}

void CMainFrame::OnAbout() {
  CAboutDlg dialog(this);
  dialog.exec();
}

}  // namespace korvane
