#pragma once
// The component pack's grid texts on a Qt item view: an empty grid shows the "no data" text
// (from the pack's localizer) across the top of its data area.

class QAbstractItemView;

namespace r206 {

/// From now on the view shows the no-data text while its model has no rows.
void showNoDataText(QAbstractItemView* view);

} // namespace r206
