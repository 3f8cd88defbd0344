#include "app/geometry_command.h"

#include <string>

#include "design/run_state.h"

namespace korvane {

void SetLeCamberPoints(AppState& state, int points) {
  if ((points != 3 && points != 4) || state.runActive.load()) return;
  state.run->shapeTable.leCamberPoints = points;
}

GeometryOptions OpenGeometryOptions(AppState& state, Console& console) {
  int header = 0;
  // The program's present count goes in as the fallback, so the options must be read before the
  // header replaces that count.
  GeometryOptions options =
      ReadGeometryOptions(state.folder, state.run->shapeTable.leCamberPoints, console, &header);
  state.shell.geometryType = options.geometryType;
  SetLeCamberPoints(state, header);
  return options;
}

Status AcceptGeometryOptions(AppState& state, const GeometryOptions& options, Console& console,
                             bool* panelLengthTaken) {
  if (panelLengthTaken != nullptr) *panelLengthTaken = false;
  if (Status written = WriteGeometryOptions(state.folder, options, console); !written) {
    return written;
  }
  state.shell.geometryType = options.geometryType;
  if (state.runActive.load()) return Status::Ok();
  state.settings.maxPanelLength = options.maxPanelLength;
  if (panelLengthTaken != nullptr) *panelLengthTaken = true;
  return Status::Ok();
}

int BuildAcceptedDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                        bool pressure, std::string* message) {
  if (message != nullptr) message->clear();
  if (state.runActive.load()) return 0;
  // The design is built in a scratch copy of the case with the dialog's
  // options: its geometry and flow files never replace the result files
  // of the case's last run. The case's option files are OK's to write.
  const PreviewResult built = BuildAcceptedPreview(state.folder, options, pressure);
  if (!built.built) {
    if (message != nullptr) *message = CouldNotBuildMessage(built.error);
    return 0;
  }
  // The design replaces the one the view shows, as a run's best design
  // would; a blade alone clears the pressure distribution shown before.
  const MonitorState& d = built.design;
  state.monitor.Update([&](MonitorState& m) {
    m.bladeCount = d.bladeCount;
    m.bladeX = d.bladeX;
    m.bladeY = d.bladeY;
    m.camberLineCount = d.camberLineCount;
    m.camberLineX = d.camberLineX;
    m.camberLineY = d.camberLineY;
    m.thicknessCount = d.thicknessCount;
    m.thicknessX = d.thicknessX;
    m.thicknessY = d.thicknessY;
    m.bestShapeParameters = d.bestShapeParameters;
    m.shapeMeasures = d.shapeMeasures;
    m.pressureCount = pressure ? d.pressureCount : 0;
    if (pressure) {
      m.pressureX = d.pressureX;
      m.pressureCp = d.pressureCp;
      m.bestBetaOut = d.bestBetaOut;
    }
  });
  services.RepaintMainWindow();
  return 1;
}

}  // namespace korvane
