#pragma once

class QTableView;

namespace velmora {

// A read-only grid moving by whole rows, whose current row shows the colours of its model's colour
// hook rather than the selection highlight.
void setupReadOnlyGrid(QTableView* grid);

} // namespace velmora
