// The design table's tab order made the window's focus chain: the rows
// whose control sits directly on `window`, in their order; a control that
// holds others (the panel) brings its own in after it.
#pragma once

class QWidget;

namespace vorlix {

// Sets the chain of `window`'s controls, found by their design names.
void SetDesignTabOrder(QWidget* window);

}  // namespace vorlix
