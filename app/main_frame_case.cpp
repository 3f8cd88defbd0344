// The main window's case folder: which folder is a case, opening one,
// Save Case As, the recent cases, the start page of a folder that is not a
// case, the banner of a read-only one, the case's own settings, and what the
// view shows of a case when it opens.
#include "app/main_frame.h"

#include "base/case_folder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/korvane_doc.h"
#include "app/log_panel.h"
#include "app/shown_folder.h"
#include "app/view_render.h"
#include "app/view_stack.h"
#include "base/case_file_names.h"
#include "design/settings_file.h"
#include "run/case_options.h"
#include "run/case_view.h"
#include "run/geometry_options.h"
#include "run/history_files.h"
#include "run/initial_blade.h"
#include "run/target_options.h"

namespace korvane {
namespace {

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

QString ShownFolder(const CaseFolder& folder) {
  return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(folder.Dir().string())).absoluteFilePath());
}

bool IsCaseFolder(const QString& dir) {
  return IsCaseFolder(std::filesystem::path(QFile::encodeName(dir).toStdString()));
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

void CMainFrame::ReportCaseOptionProblems() {
  CaseOptions options;
  StringConsole messages;
  Status problem = options.Read(state_.folder, messages);
  if (problem) problem = options.Check();
  if (problem) return;
  logPanel_->AppendMessage(
      QString::fromStdString("This case's options need attention: " + problem.message), false);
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
  if (const Status built = BuildInitialContour(state_.folder, state_.settings.maxPanelLength, &blade);
      built) {
    initial.reserve(static_cast<size_t>(blade.count));
    for (int j = 0; j < blade.count; ++j) {
      initial.push_back(FilePoint{blade.x[static_cast<size_t>(j)], blade.y[static_cast<size_t>(j)]});
    }
  } else if (hasCase_) {
    logPanel_->AppendMessage(
        QString::fromStdString("The initial blade cannot be built: " + built.message), false);
  }
  views_->SetInitialBlade(std::move(initial));
  // Option files that cannot be read, or hold values a run refuses, are
  // named now rather than showing as an empty plot or a dialog of zeros.
  if (hasCase_) ReportCaseOptionProblems();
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

}  // namespace korvane
