/*
 * Derives control positions from the window width and the maximized flag, keeping nothing between
 * calls.
 */
#include "view/window_layout.h"

#include <algorithm>

namespace ks {

MainWindowLayout MainWindowLayoutFor(int windowWidth, bool maximized) {
    MainWindowLayout l;
    l.commentWidth = windowWidth - 80;
    l.rulerPanelX = std::max(windowWidth - 240, 392);
    l.commentEditX = windowWidth - 65;
    l.commentDwX = windowWidth - 40;
    l.editPanelX = maximized ? windowWidth - 240 : 392;
    l.extraShown = maximized;
    return l;
}

bool TableButtonsShown(int windowWidth, int gridWidth) {
    // A grid 500 wide needs a window of at least 564.
    return windowWidth - 48 >= gridWidth + 16;
}

}  // namespace ks
