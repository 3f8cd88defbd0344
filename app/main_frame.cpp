#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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

#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/korvane_doc.h"
#include "app/korvane_view.h"
#include "base/folder_lock.h"
#include "base/option_files.h"
#include "run/case_view.h"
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
      {kFileNew, "&New", {QKeySequence(Qt::CTRL | Qt::Key_N)}, "Create a new document\nNew"},
      {kFileOpen, "&Open...", {QKeySequence(Qt::CTRL | Qt::Key_O)}, "Open an existing document\nOpen"},
      {kFileSave, "&Save", {QKeySequence(Qt::CTRL | Qt::Key_S)}, "Save the active document\nSave"},
      {kFileSaveAs, "Save &As...", {}, "Save the active document with a new name\nSave As"},
      {kFilePrint, "&Print...", {QKeySequence(Qt::CTRL | Qt::Key_P)}, "Print the active document\nPrint"},
      {kFilePrintPreview, "Print Pre&view", {}, "Display full pages\nPrint Preview"},
      {kFilePrintSetup, "P&rint Setup...", {}, "Change the printer and printing options\nPrint Setup"},
      {kCaseFolder, "Case &Folder...", {},
       "Choose the case folder that holds the option files\nCase Folder"},
      {kAppExit, "E&xit", {}, "Quit the application; prompts to save documents\nExit"},
      {kEditUndo, "&Undo", {key(Qt::CTRL | Qt::Key_Z), key(Qt::ALT | Qt::Key_Backspace)},
       "Undo the last action\nUndo"},
      {kEditCut, "Cu&t", {key(Qt::CTRL | Qt::Key_X), key(Qt::SHIFT | Qt::Key_Delete)},
       "Cut the selection and put it on the Clipboard\nCut"},
      {kEditCopy, "&Copy", {key(Qt::CTRL | Qt::Key_C), key(Qt::CTRL | Qt::Key_Insert)},
       "Copy the selection and put it on the Clipboard\nCopy"},
      {kEditPaste, "&Paste", {key(Qt::CTRL | Qt::Key_V), key(Qt::SHIFT | Qt::Key_Insert)},
       "Insert Clipboard contents\nPaste"},
      {kViewToolbar, "&Toolbar", {}, "Show or hide the toolbar\nToggle ToolBar"},
      {kViewStatusBar, "&Status Bar", {}, "Show or hide the status bar\nToggle StatusBar"},
      {kTargetOptions, "Aerodynamic target...", {},
       "Define the target pressure distribution or profile and the flow\nAerodynamic target"},
      {kGeometryOptions, "Geometry options...", {},
       "Choose the blade parameterization and its initial design\nGeometry options"},
      {kOptimizationOptions, "Optimization options...", {},
       "Choose the optimizer and its settings\nOptimization options"},
      {kConstraints, "Constraints...", {}, "Define the constraints of the design\nConstraints"},
      {kRun, "Run", {}, "Start the optimization\nRun"},
      {kQuit, "Quit", {}, "Stop the optimization at the end of the current generation\nQuit"},
      {kConvergenceHistory, "Convergence History...", {},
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

}  // namespace

CMainFrame::CMainFrame(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), services_(this), printer_(QPrinter::HighResolution) {
  setObjectName(QStringLiteral("CMainFrame"));
  document_ = new CKorvaneDoc(state_, services_, this);
  document_->SetDialogParent(this);
  view_ = new CKorvaneView(state_, this);
  document_->SetView(view_);
  setCentralWidget(view_);

  CreateActions();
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
      view_->RepaintForWorker();
    } else {
      view_->repaint();
    }
  });
  connect(&services_, &QtWindowServices::workerEnded, this, &CMainFrame::OnWorkerEnded);
  connect(document_, &CKorvaneDoc::titleChanged, this, &CMainFrame::UpdateTitle);
  UpdateTitle();
  resize(1000, 720);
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

  // The Edit commands have no handler: shown, but disabled.
  for (int id : {kEditUndo, kEditCut, kEditCopy, kEditPaste}) Action(id)->setEnabled(false);
  Action(kViewToolbar)->setCheckable(true);
  Action(kViewToolbar)->setChecked(true);
  Action(kViewStatusBar)->setCheckable(true);
  Action(kViewStatusBar)->setChecked(true);

  connect(Action(kFileNew), &QAction::triggered, this, [this] { document_->OnNewDocument(); });
  connect(Action(kFileOpen), &QAction::triggered, this, [this] { document_->OnFileOpen(); });
  connect(Action(kFileSave), &QAction::triggered, this, [this] { document_->OnFileSave(); });
  connect(Action(kFileSaveAs), &QAction::triggered, this, [this] { document_->OnFileSaveAs(); });
  connect(Action(kFilePrint), &QAction::triggered, this, &CMainFrame::OnPrint);
  connect(Action(kFilePrintPreview), &QAction::triggered, this, &CMainFrame::OnPrintPreview);
  connect(Action(kFilePrintSetup), &QAction::triggered, this, &CMainFrame::OnPrintSetup);
  connect(Action(kCaseFolder), &QAction::triggered, this, &CMainFrame::OnChooseCaseFolder);
  connect(Action(kAppExit), &QAction::triggered, this, &QWidget::close);
  connect(Action(kTargetOptions), &QAction::triggered, this, [this] { document_->OnTargetOptions(); });
  connect(Action(kGeometryOptions), &QAction::triggered, this,
          [this] { document_->OnGeometryOptions(); });
  connect(Action(kOptimizationOptions), &QAction::triggered, this,
          [this] { document_->OnOptimizationOptions(); });
  connect(Action(kConstraints), &QAction::triggered, this, [this] { document_->OnConstraints(); });
  connect(Action(kConvergenceHistory), &QAction::triggered, this,
          [this] { document_->OnConvergenceHistory(); });
  connect(Action(kRun), &QAction::triggered, this, &CMainFrame::OnRun);
  connect(Action(kQuit), &QAction::triggered, this, &CMainFrame::OnQuit);
  connect(Action(kAppAbout), &QAction::triggered, this, &CMainFrame::OnAbout);
  connect(Action(kNextPane), &QAction::triggered, this, [this] { focusNextChild(); });
  connect(Action(kPreviousPane), &QAction::triggered, this, [this] { focusPreviousChild(); });
  // The pane commands are in no menu: the window itself carries them.
  addAction(Action(kNextPane));
  addAction(Action(kPreviousPane));
}

void CMainFrame::CreateMenus() {
  using namespace command;
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (int id : {kFileNew, kFileOpen, kFileSave, kFileSaveAs}) file->addAction(Action(id));
  file->addSeparator();
  for (int id : {kFilePrint, kFilePrintPreview, kFilePrintSetup}) file->addAction(Action(id));
  file->addSeparator();
  file->addAction(Action(kCaseFolder));
  file->addSeparator();
  file->addAction(Action(kAppExit));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->addAction(Action(kEditUndo));
  edit->addSeparator();
  for (int id : {kEditCut, kEditCopy, kEditPaste}) edit->addAction(Action(id));

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->addAction(Action(kViewToolbar));
  view->addAction(Action(kViewStatusBar));

  QMenu* options = menuBar()->addMenu(QStringLiteral("Options"));
  for (int id : {kTargetOptions, kGeometryOptions, kOptimizationOptions, kConstraints, kRun, kQuit,
                 kConvergenceHistory}) {
    options->addAction(Action(id));
  }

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
  for (int id : {kFileNew, kFileOpen, kFileSave}) toolBar_->addAction(Action(id));
  toolBar_->addSeparator();
  for (int id : {kEditCut, kEditCopy, kEditPaste}) toolBar_->addAction(Action(id));
  toolBar_->addSeparator();
  for (int id : {kFilePrint, kAppAbout}) toolBar_->addAction(Action(id));
  addToolBar(Qt::TopToolBarArea, toolBar_);

  connect(Action(kViewToolbar), &QAction::toggled, toolBar_, &QWidget::setVisible);
  connect(toolBar_, &QToolBar::visibilityChanged, this,
          [this] { Action(command::kViewToolbar)->setChecked(toolBar_->isVisibleTo(this)); });
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar%1").arg(command::kViewStatusBar));
  // The message pane: "Ready" when idle; prompts of the commands cover it.
  messagePane_ = new QLabel(QStringLiteral("Ready"), bar);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  bar->addWidget(messagePane_, 1);
  // The keyboard indicators; Qt does not report the lock states, so they
  // stay dimmed.
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(QString::fromLatin1(indicator), bar);
    pane->setObjectName(QStringLiteral("indicator") + QString::fromLatin1(indicator));
    pane->setEnabled(false);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
    bar->addPermanentWidget(pane);
  }
  flowPane_ = new QLabel(QStringLiteral("NFEs"), bar);
  flowPane_->setObjectName(QStringLiteral("flowCalculationsPane"));
  flowPane_->setMinimumWidth(140);
  bar->addPermanentWidget(flowPane_);

  connect(Action(command::kViewStatusBar), &QAction::toggled, bar, &QWidget::setVisible);

  // A tick every 100 ms keeps the pane up to date while a run works.
  statusTimer_ = new QTimer(this);
  statusTimer_->setInterval(100);
  connect(statusTimer_, &QTimer::timeout, this, &CMainFrame::UpdateFlowCalculationsPane);
  statusTimer_->start();
}

void CMainFrame::UpdateFlowCalculationsPane() {
  flowPane_->setEnabled(true);
  flowPane_->setText(QString::asprintf("Flow calculations: %d", state_.monitor.Nfe()));
}

void CMainFrame::UpdateTitle() {
  // Document name, window title, and the case folder the commands work in.
  setWindowTitle(QStringLiteral("%1 - Korvane [%2]").arg(document_->Title(), ShownFolder(state_.folder)));
}

void CMainFrame::OnRun() {
  if (state_.runActive.load()) {
    services_.ShowMessage(
        "A run is already working. Wait until it has ended, or stop it with Quit.");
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
    result->outcome.store(static_cast<int>(RunOptimization(context, &result->fatalText)));
    *lock = FolderLock();  // the folder is free again
  });
}

void CMainFrame::OnWorkerEnded() {
  if (!state_.runActive.load() || services_.WorkerActive()) return;
  state_.runActive.store(false);
  document_->OnRunEnded();
  const int outcome = runResult_ != nullptr ? runResult_->outcome.load() : -1;
  view_->update();
  // An option-file stop and an optimizer that did not run have reported
  // themselves (message box, run console); any other ending but completion
  // is an error, and the window stays.
  if (outcome != static_cast<int>(RunOutcome::kCompleted) &&
      outcome != static_cast<int>(RunOutcome::kStopped) &&
      outcome != static_cast<int>(RunOutcome::kNotOptimized)) {
    const std::string text = runResult_ != nullptr ? runResult_->fatalText : std::string();
    services_.ShowMessage("The run ended with an error:\n" +
                          (text.empty() ? std::string("see stdout.out in the case folder.") : text));
  }
  emit runFinished(outcome);
  if (closeWhenRunEnds_) close();
}

void CMainFrame::OnQuit() {
  if (services_.AskYesNo(kQuitQuestion)) state_.monitor.RequestStop();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!state_.runActive.load()) {
    event->accept();
    return;
  }
  event->ignore();
  if (closeWhenRunEnds_) return;
  if (services_.AskYesNo("A run is working. Do you want to stop it and close Korvane?\n"
                         "(Korvane closes when the run has ended; a Differential Evolution run "
                         "ends at its next generation.)")) {
    closeWhenRunEnds_ = true;
    state_.monitor.RequestStop();
    statusBar()->showMessage(QStringLiteral("Closing when the run has ended..."));
  }
}

bool CMainFrame::SwitchCaseFolder(const QString& dir) {
  if (state_.runActive.load()) {
    services_.ShowMessage("A run is working. The case folder can be changed when it has ended.");
    return false;
  }
  const QFileInfo info(dir);
  if (!info.isDir()) {
    services_.ShowMessage(dir.toStdString() + " is not a folder.");
    return false;
  }
  state_.folder = CaseFolder(std::filesystem::path(info.absoluteFilePath().toStdString()));
  // What is shown belongs to the previous case.
  document_->OnNewDocument();
  if (printer_.outputFormat() == QPrinter::PdfFormat) {
    printer_.setOutputFileName(
        QString::fromStdString((state_.folder.Dir() / "Korvane.pdf").string()));
  }
  UpdateTitle();
  return true;
}

void CMainFrame::OnChooseCaseFolder() {
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Case Folder"),
                                                        ShownFolder(state_.folder));
  if (!dir.isEmpty()) SwitchCaseFolder(dir);
}

bool CMainFrame::PrintTo(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  view_->PaintOn(painter, page);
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
