/*
 * Builds the main window around the caller's AppState and connects it to the document, the views
 * and the services a run's worker uses. The constructor makes the widgets first, then hooks up
 * painting, questions and log messages, and last restores the saved window and loads the case
 * folder. Window geometry and dock layout pass between sessions through ShellSettings.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/about_dialog.h"
#include "app/korvane_doc.h"
#include "app/log_panel.h"
#include "app/question_bar.h"
#include "app/shown_folder.h"
#include "app/view_stack.h"

namespace korvane {

// The caller owns the new object. QSettings writes pending changes when it is destroyed, so a
// short-lived one is enough to save a value.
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
  // The views and this page both have stretch 1 but do not share the space: UpdateCasePages shows
  // the views for a case and this page for other folders.
  column->addWidget(startPage_, 1);
  document_->SetView(views_);
  setCentralWidget(centre);

  // The actions come first because CreateDocks and CreateStatusBar look them up through Action().
  // The messageShown connection further down needs the log panel that CreateDocks makes.
  CreateActions();
  CreateDocks();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();

  // Without a printer, printing writes a PDF file into the case folder.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // SwitchCaseFolder takes this format as the sign that the output file must move to the new
    // folder.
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
      // repaint() paints at once, where update() would wait for the event loop.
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
  // Nine tenths of the screen, capped: 1366 x 768 gives 1229 x 691, while 1920 x 1040 gives 1440 x
  // 920.
  resize(std::min(1440, screen.width() * 9 / 10), std::min(920, screen.height() * 9 / 10));
  resizeDocks({logPanel_}, {150}, Qt::Vertical);
  // Runs after the default sizes so that saved ones win, and after the docks exist, since
  // restoreState finds them by object name.
  RestoreSettings();
  UpdateTitle();
  UpdateRunState();
  // Must precede ShowCaseContents, which builds the initial blade with the maxPanelLength set
  // here. RememberCase in turn relies on the hasCase_ that ShowCaseContents sets.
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

void CMainFrame::CreateDocks() {
  logPanel_ = new CLogPanel(runConsole_, this);
  addDockWidget(Qt::BottomDockWidgetArea, logPanel_);
  QAction* toggle = Action(command::kViewLog);
  toggle->setCheckable(true);
  toggle->setChecked(true);
  // This connection and the one back from the panel do not loop, because setChecked with an
  // unchanged value emits no toggled signal.
  connect(toggle, &QAction::toggled, logPanel_, &QWidget::setVisible);
  // The action is the context: while the window is destroyed the panel
  // hides after the actions are gone.
  connect(logPanel_, &QDockWidget::visibilityChanged, toggle,
          [this, toggle](bool) { toggle->setChecked(logPanel_->isVisibleTo(this)); });
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar%1").arg(command::kViewStatusBar));
  // The message pane: the prompts of the commands.
  messagePane_ = new QLabel(bar);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  // A temporary showMessage text, such as the one from SaveCaseSettings, hides this pane for its
  // duration; the permanent widgets stay visible.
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
  // For /data/blade7 the title starts with blade7. The root folder has no file name, so its whole
  // path is used.
  const QString name = QFileInfo(ShownFolder(state_.folder)).fileName();
  setWindowTitle(QStringLiteral("%1 \u2014 Korvane").arg(name.isEmpty() ? ShownFolder(state_.folder) : name));
  setWindowFilePath(ShownFolder(state_.folder));
}

void CMainFrame::RestoreSettings() {
  const std::unique_ptr<QSettings> settings = ShellSettings();
  const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  const QByteArray layout = settings->value(QStringLiteral("window/state")).toByteArray();
  if (!layout.isEmpty()) restoreState(layout);
  // Any value other than classic, a missing key included, selects the workspace view.
  const bool classic = settings->value(QStringLiteral("view/layout")).toString() == QLatin1String("classic");
  views_->SetLayout(classic ? ViewLayout::kClassic : ViewLayout::kWorkspace);
  Action(classic ? command::kViewClassic : command::kViewWorkspace)->setChecked(true);
}

// The view/layout key that RestoreSettings also reads is not written here.
void CMainFrame::SaveSettings() {
  const std::unique_ptr<QSettings> settings = ShellSettings();
  settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings->setValue(QStringLiteral("window/state"), saveState());
}

CKorvaneView* CMainFrame::View() const { return views_->ClassicView(); }

void CMainFrame::OnAbout() {
  CAboutDlg dialog(this);
  // exec() runs its own event loop, so the status timer keeps ticking while the dialog is open.
  dialog.exec();
}

}  // namespace korvane
