// The names of a case's option files. A keyword file holds one word and a
// number; a pointer file names the data file that holds the values (the
// name given here is the one a new case and the dialogs write).
#pragma once

namespace korvane {

// Keyword files.
inline constexpr const char* kTargetTypeFile = "TargType.r";
inline constexpr const char* kTargetFile = "Target.r";
inline constexpr const char* kGeometryTypeFile = "GeomType.r";
inline constexpr const char* kCamberCurveFile = "InitCamb.r";
inline constexpr const char* kThicknessCurveFile = "InitThic.r";
inline constexpr const char* kOptimizerFile = "Optimizr.r";

// Pointer files and the data files they name.
inline constexpr const char* kSpacingPointerFile = "InitFan.r";
inline constexpr const char* kSpacingDataFile = "InterInF.r";
inline constexpr const char* kFlowPointerFile = "Design.r";
inline constexpr const char* kFlowDataFile = "InterDes.r";
inline constexpr const char* kDePointerFile = "DEin.r";
inline constexpr const char* kDeDataFile = "InterDE.r";
inline constexpr const char* kDsPointerFile = "DSin.r";
inline constexpr const char* kDsDataFile = "InterHDE.r";
inline constexpr const char* kAnnealingPointerFile = "SimAnnIn.r";
inline constexpr const char* kAnnealingDataFile = "InterSA.r";
inline constexpr const char* kParameterPointerFile = "PARSInfo.r";
inline constexpr const char* kParameterDataFile = "InterPAR.r";
inline constexpr const char* kConstraintPointerFile = "Cnstrain.r";
inline constexpr const char* kConstraintDataFile = "InterCon.r";

}  // namespace korvane
