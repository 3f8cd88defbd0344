// The numbers of what the working view shows, as CSV files.
#pragma once

#include <QString>
#include <QStringList>

#include "app/view_model.h"

namespace korvane {

// The CSV files of what the views show, each with a header row:
//   "cp-upper.csv", "cp-lower.csv"  x/c,Cp of the best design per surface
//   "target.csv"                    x/c,Cp or x/c,y/c of the target
//   "blade.csv"                     x/c,y/c of the best blade (contour order)
//   "camber-line.csv"               x/c,y/c of its camber line
//   "initial-blade.csv"             x/c,y/c of the initial blade
//   "convergence.csv"               flow calculations,error of the curve shown
// Only the files whose data are shown are written (each through a temporary
// file). Returns false with *error naming the file that failed; *written,
// when given, receives the names written.
bool WriteViewData(const ViewModel& model, const QString& folder, QString* error,
                   QStringList* written = nullptr);

}  // namespace korvane
