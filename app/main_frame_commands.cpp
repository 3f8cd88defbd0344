// The main window's commands: their menu texts, accelerators, prompts and
// toolbar icons, what each one does, and the menus and toolbar that offer
// them.
#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QStyle>
#include <QToolBar>

#include <vector>

#include "app/korvane_doc.h"
#include "app/new_case_dialog.h"
#include "app/optimization_dialog.h"
#include "app/shown_folder.h"
#include "app/sweep_window.h"
#include "app/view_stack.h"
#include "app/viscous_dialog.h"

namespace korvane {
namespace {

// One command: identifier, menu text, accelerators, and the prompt (status
// bar text and tool tip, separated by a line end).
struct CommandSpec {
  // Must be unique: CreateActions files each action under this number, and a second row with the
  // same one would replace the first in actions_.
  int id;
  // The ampersand marks the menu's access key. CreateActions decodes the text as Latin-1, so a
  // character outside that set would come out wrong.
  const char* text;
  // Alternatives that trigger the same command; an empty list means no accelerator.
  std::vector<QKeySequence> shortcuts;
  const char* prompt;
};

// Builds the table anew at each call. The order of the rows has no effect on the window, since
// CreateMenus and CreateToolBar choose their entries by identifier. A new command needs a row
// here, a connection in CreateActions and a place in a menu or on the window.
std::vector<CommandSpec> Commands() {
  using namespace command;
  // Gives one sequence per combination, so that a row with two keys holds two alternative
  // shortcuts. A single QKeySequence built from both would be a chord, typed one key after the
  // other.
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
  // The same 16 by 15 pixels as the icon size CreateToolBar sets, so the letter is drawn at the
  // size the toolbar asks for.
  QPixmap pixmap(16, 15);
  // A new pixmap has undefined contents; without the fill, stray pixels could show around the
  // letter.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  // Given in pixels, not points, so that the letter fits the 15 pixel height whatever the screen's
  // resolution.
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  // Painting has to end before the icon takes its copy, so that no painter is still active on the
  // pixel data they share.
  painter.end();
  return QIcon(pixmap);
}

// Tries the icon theme, then the style's standard icon, then a drawn letter. For Copy on a system
// whose theme lacks "edit-copy", the table has no standard icon, so the result is the letter C. An
// identifier outside the table gives a null icon.
QIcon ToolIcon(const QStyle* style, int id) {
  using namespace command;
  struct Choice {
    int id;
    const char* theme;
    // SP_CustomBase stands for "no standard icon": it is where a style's own values begin and
    // names no picture, so ToolIcon skips the style and draws the glyph.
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
    // A theme without this name gives a null icon, which is the signal to go on to the next
    // source.
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(choice.theme));
    if (!icon.isNull()) return icon;
    if (choice.standard != QStyle::SP_CustomBase) return style->standardIcon(choice.standard);
    return GlyphIcon(QString::fromLatin1(choice.glyph));
  }
  // Most commands end here. They appear in menus, where the action's text is enough.
  return {};
}

}  // namespace

// Has to run before CreateMenus and CreateToolBar, which fetch the actions made here. The view
// stack must exist already, because its signals are connected at once; the document and the
// services are reached through the window only when a command is triggered.
void CMainFrame::CreateActions() {
  using namespace command;
  for (const CommandSpec& spec : Commands()) {
    // The window is the parent and so owns the action; the menus and the toolbar merely refer to
    // it.
    auto* action = new QAction(QString::fromLatin1(spec.text), this);
    action->setData(spec.id);
    // A disabled action ignores its shortcuts, so Escape reaches Stop Run only while
    // UpdateRunState has that command enabled.
    action->setShortcuts(QList<QKeySequence>(spec.shortcuts.begin(), spec.shortcuts.end()));
    const QString prompt = QString::fromLatin1(spec.prompt);
    // For "Print the active document\nPrint" the status bar gets the first part and the tool tip
    // gets "Print". Without a line end the position is -1, and left(-1) and mid(0) both return the
    // whole text, so the two would be the same.
    const qsizetype split = prompt.indexOf(QLatin1Char('\n'));
    action->setStatusTip(prompt.left(split));
    action->setToolTip(prompt.mid(split + 1));
    action->setIcon(ToolIcon(style(), spec.id));
    // The icons are meant for the toolbar; the menus stay text only.
    action->setIconVisibleInMenu(false);
    actions_[spec.id] = action;
  }

  // Undo, Cut and Paste have nothing to work on: shown, but disabled.
  for (int id : {kEditUndo, kEditCut, kEditPaste}) Action(id)->setEnabled(false);
  Action(kViewToolbar)->setCheckable(true);
  // Ticked before CreateToolBar connects the toggled signal, so this sets the mark without
  // touching a toolbar that does not exist yet.
  Action(kViewToolbar)->setChecked(true);
  Action(kViewStatusBar)->setCheckable(true);
  Action(kViewStatusBar)->setChecked(true);
  Action(kAnswerNo)->setCheckable(true);
  // An action group is exclusive by default: ticking one layout unticks the other.
  auto* layouts = new QActionGroup(this);
  for (int id : {kViewWorkspace, kViewClassic}) {
    Action(id)->setCheckable(true);
    layouts->addAction(Action(id));
  }
  // Sets the mark only. The layout connections below listen to triggered, which setChecked does
  // not emit, so no layout change is requested here.
  Action(kViewWorkspace)->setChecked(true);
  connect(Action(kViewWorkspace), &QAction::triggered, this,
          [this] { views_->SetLayout(ViewLayout::kWorkspace); });
  connect(Action(kViewClassic), &QAction::triggered, this,
          [this] { views_->SetLayout(ViewLayout::kClassic); });
  // The marks follow the view rather than the click, so they stay right when the layout changes by
  // another way than the menu. setChecked emits toggled but not triggered, so this cannot call
  // SetLayout again in a loop.
  connect(views_, &CViewStack::layoutChanged, this, [this](ViewLayout layout) {
    Action(layout == ViewLayout::kClassic ? command::kViewClassic : command::kViewWorkspace)
        ->setChecked(true);
    // Stored at each change, not when the window closes, so the choice survives a session that
    // ends abnormally.
    ShellSettings()->setValue(QStringLiteral("view/layout"),
                              layout == ViewLayout::kClassic ? QStringLiteral("classic")
                                                             : QStringLiteral("workspace"));
  });
  connect(Action(kEditCopy), &QAction::triggered, this, [this] { views_->CopyToClipboard(); });
  connect(Action(kFileExportPicture), &QAction::triggered, this, &CMainFrame::OnExportPicture);
  connect(Action(kFileExportData), &QAction::triggered, this, &CMainFrame::OnExportData);
  // The dialog only finds a path. ExportBlade takes the format from the suffix of that path, so
  // the suggested blade.dat gives a Selig file.
  connect(Action(kFileExportBlade), &QAction::triggered, this, [this] {
    const QString start = QString::fromStdString((state_.folder.Dir() / "blade.dat").string());
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Blade"), start,
        QStringLiteral("Selig airfoil file (*.dat);;CSV file (*.csv);;DXF drawing (*.dxf)"));
    // The path is empty when the dialog was cancelled.
    if (!path.isEmpty()) ExportBlade(path);
  });
  connect(views_, &CViewStack::replayRequested, this, &CMainFrame::OnReplayRequested);

  connect(Action(kFileNew), &QAction::triggered, this, [this] {
    // Asks the run state again at the moment of the click, in addition to UpdateRunState disabling
    // the action while a run works.
    if (!state_.runActive.load()) document_->OnNewDocument();
  });
  connect(Action(kFileOpen), &QAction::triggered, this, &CMainFrame::OnOpenCase);
  connect(Action(kIncidenceSweep), &QAction::triggered, this, [this] {
    // A window of its own beside the main one; it closes with the program.
    auto* sweep = new CSweepWindow(state_.folder, state_.settings.maxPanelLength, services_, this);
    // Closing a window normally just hides it. Without this attribute each closed sweep would stay
    // in memory as a child of the main window until the program ends.
    sweep->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the main window stays usable, and triggering the command again opens a further
    // sweep window.
    sweep->show();
  });
  connect(Action(kFileNewFromProfile), &QAction::triggered, this, [this] {
    // Proposes a folder beside the present case: absolutePath drops the last part, so /work/fan7
    // leads to /work/new-case.
    const QString start =
        QFileInfo(ShownFolder(state_.folder)).absolutePath() + QStringLiteral("/new-case");
    CNewCaseDlg dialog(services_, start, this);
    // The window moves to the new folder only when the dialog was accepted; a cancelled dialog
    // leaves the present case open.
    if (dialog.exec() == QDialog::Accepted) {
      SwitchCaseFolder(QString::fromStdString(dialog.Request().caseDir));
    }
  });
  connect(Action(kFileSave), &QAction::triggered, this, [this] { SaveCaseSettings(); });
  connect(Action(kFileSaveAs), &QAction::triggered, this, &CMainFrame::OnSaveCaseAs);
  connect(Action(kFilePrint), &QAction::triggered, this, &CMainFrame::OnPrint);
  connect(Action(kFilePrintPreview), &QAction::triggered, this, &CMainFrame::OnPrintPreview);
  connect(Action(kFilePrintSetup), &QAction::triggered, this, &CMainFrame::OnPrintSetup);
  // Goes through close() and not through quitting the application, so closeEvent can ask first and
  // hold the window open until the run has ended.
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
  // Listens to toggled, not triggered, so the services also learn of a change that the code makes
  // with setChecked.
  connect(Action(kAnswerNo), &QAction::toggled, this,
          [this](bool on) { services_.SetAnswerQuestionsNo(on); });
  connect(Action(kAppAbout), &QAction::triggered, this, &CMainFrame::OnAbout);
  // Moves the keyboard focus one step along the window's tab order; the previous command steps
  // back the same way.
  connect(Action(kNextPane), &QAction::triggered, this, [this] { focusNextChild(); });
  connect(Action(kPreviousPane), &QAction::triggered, this, [this] { focusPreviousChild(); });
  // The pane commands are in no menu: the window itself carries them.
  addAction(Action(kNextPane));
  // A shortcut works only while its action belongs to a widget. Without these calls F6 and
  // Shift+F6 would do nothing.
  addAction(Action(kPreviousPane));
}

// Placing the actions in menus also attaches them to the window, which is what makes their
// accelerators work. Every entry is the shared action itself, so a change of its enabled state or
// mark shows here without further code.
void CMainFrame::CreateMenus() {
  using namespace command;
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (int id : {kFileNew, kFileNewFromProfile, kFileOpen}) file->addAction(Action(id));
  // Created empty and kept in a member, because UpdateRunState disables the whole submenu while a
  // run works; this must therefore have run before the first UpdateRunState.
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

// Uses the same action objects as the menus, so Run and Stop turn grey in both places together.
// CreateActions must have run before.
void CMainFrame::CreateToolBar() {
  using namespace command;
  toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  // QMainWindow recognizes a toolbar by its object name when it saves or restores a window state.
  // The name contains the number of kViewToolbar, so renumbering that command would make a state
  // saved earlier miss this toolbar.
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

  // One half of a two-way link: the menu mark shows or hides the toolbar, and the connection below
  // carries changes made elsewhere back to the mark.
  connect(Action(kViewToolbar), &QAction::toggled, toolBar_, &QWidget::setVisible);
  QAction* toggle = Action(kViewToolbar);
  // Asks isVisibleTo instead of using the signal's own value: when the main window is hidden, the
  // toolbar becomes invisible too, yet it still counts as visible to its parent and keeps its
  // mark. The link does not loop, since setChecked with an unchanged value emits nothing.
  connect(toolBar_, &QToolBar::visibilityChanged, toggle,
          [this, toggle] { toggle->setChecked(toolBar_->isVisibleTo(this)); });
}

}  // namespace korvane
