// korvane: the window program.
//
//   korvane [--threads N] [CASE_DIR]
//   korvane --render OUT.png|OUT.svg|OUT.pdf [--layout workspace|classic] [CASE_DIR]
//
// The case folder (default: the current folder) holds the option files that
// the dialogs write and a run reads, and receives the run's result files.
// --render draws the view of the case's finished run into a file, without a
// window: the classic picture (the default) or the working view.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "app/main_frame.h"
#include "app/app_state.h"
#include "app/view_render.h"
#include "base/usable_cores.h"
#include "korvane_version.h"

namespace {

constexpr int kExitUsage = 2;

// What the options do not tell, after the help's option list; the man page
// is made from this text (help2man reads the "Files:" and "Examples:"
// paragraphs as its sections).
constexpr const char* kHelpFooter = R"(
Exit status:
  0  the window was closed, or --render wrote its file
  1  --render could not draw the view
  2  the command line is wrong, or CASE_DIR is not a folder

Files:
  CASE_DIR/*.r        the option files of the case: the dialogs write them, a
                      run reads them
  CASE_DIR/PresDist.prn, Bdata.prn, ConvHistory.prn, stdout.out, ...
                      the result files and the log of the case's run, shown
                      by the view
  $XDG_CONFIG_HOME/Korvane/korvane.ini
                      the window's own settings (its size and layout, the
                      recent cases); XDG_CONFIG_HOME is ~/.config when unset

Examples:
  $ korvane my-case
  $ korvane --render view.png --layout workspace my-case
)";

// An option given as "--name" or "--name=value".
bool HasArgument(int argc, char** argv, const char* name) {
  const size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '=')) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The version is told before Qt starts: it needs no display.
  if (HasArgument(argc, argv, "--version") || HasArgument(argc, argv, "-v")) {
    std::printf("korvane %s (commit %s)\n", korvane::kVersion, korvane::kCommit);
    return 0;
  }
  // Rendering and the help need no display: unless a platform was chosen,
  // they run offscreen. A layout belongs to rendering only, and is refused
  // below without it.
  const bool help = HasArgument(argc, argv, "--help") || HasArgument(argc, argv, "-h");
  const bool rendering = HasArgument(argc, argv, "--render") || HasArgument(argc, argv, "--layout");
  if ((rendering || help) && std::getenv("QT_QPA_PLATFORM") == nullptr && !HasArgument(argc, argv, "-platform")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvane"));
  QApplication::setApplicationVersion(QString::fromLatin1(korvane::kVersion));
  QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Korvane: inverse design of compressor and fan cascade blades"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption render(
      QStringLiteral("render"),
      QStringLiteral("Draw the view of the case's finished run into FILE (.png, .svg or .pdf) and exit."),
      QStringLiteral("FILE"));
  const QCommandLineOption threads(
      QStringLiteral("threads"),
      QStringLiteral("Evaluations of a run use this many threads (default: all cores)."),
      QStringLiteral("N"));
  const QCommandLineOption layout(
      QStringLiteral("layout"),
      QStringLiteral("With --render: draw the working view (workspace) or the classic picture "
                     "(classic, the default)."),
      QStringLiteral("workspace|classic"));
  parser.addOption(render);
  parser.addOption(layout);
  parser.addOption(threads);
  parser.addPositionalArgument(QStringLiteral("CASE_DIR"),
                               QStringLiteral("Folder of the design case (default: the current folder)."),
                               QStringLiteral("[CASE_DIR]"));
  if (help) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    std::fputs(kHelpFooter, stdout);
    return 0;
  }
  parser.process(app);

  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    std::fprintf(stderr, "korvane: one case folder at most\n");
    return kExitUsage;
  }
  QString caseDir = positional.isEmpty() ? QDir::currentPath() : positional.front();
  // A file of a case (Design.r, a target) opens the folder it is in.
  if (QFileInfo(caseDir).isFile()) caseDir = QFileInfo(caseDir).absolutePath();
  if (!QFileInfo(caseDir).isDir()) {
    std::fprintf(stderr, "korvane: %s is not a case folder\n", qPrintable(caseDir));
    return kExitUsage;
  }

  korvane::ViewLayout renderLayout = korvane::ViewLayout::kClassic;
  if (parser.isSet(layout)) {
    const QString word = parser.value(layout);
    if (word == QStringLiteral("workspace")) {
      renderLayout = korvane::ViewLayout::kWorkspace;
    } else if (word != QStringLiteral("classic")) {
      std::fprintf(stderr, "korvane: unknown layout '%s' (use workspace or classic)\n", qPrintable(word));
      return kExitUsage;
    }
    if (!parser.isSet(render)) {
      std::fprintf(stderr, "korvane: --layout goes with --render\n");
      return kExitUsage;
    }
  }

  if (parser.isSet(render)) {
    QString error;
    const int status = korvane::RenderCaseView(parser.value(render), caseDir, &error, renderLayout);
    if (status != 0) {
      std::fprintf(stderr, "korvane: %s\n",
                   error.isEmpty() ? "the view could not be rendered" : qPrintable(error));
      return 1;
    }
    return 0;
  }

  int runThreads = korvane::DefaultThreadCount();
  if (parser.isSet(threads)) {
    bool ok = false;
    runThreads = parser.value(threads).toInt(&ok);
    if (!ok || runThreads < 1 || runThreads > 256) {
      std::fprintf(stderr, "korvane: --threads takes a number from 1 to 256\n");
      return kExitUsage;
    }
  }

  const std::filesystem::path folder(QFileInfo(caseDir).absoluteFilePath().toStdString());
  korvane::AppState state{korvane::CaseFolder(folder)};
  korvane::CMainFrame frame(state);
  frame.SetRunThreads(runThreads);
  frame.show();
  return QApplication::exec();
}
