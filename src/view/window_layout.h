// Where the main window puts the controls around the view when it is resized
// or its splitter moves. Pixel positions only; the window applies them.
#pragma once

#include "view/view_geometry.h"

namespace ks {

struct MainWindowLayout {
    int commentWidth = 0;     // the comment line
    int rulerPanelX = 0;      // "Измерено линейкой"
    int commentEditX = 0;     // "Редактирование комментария"
    int commentDwX = 0;       // "D/W"
    int editPanelX = 0;       // the marking edit buttons
    bool extraShown = false;  // the extra tool panel and the picture beside the ruler panel
};

MainWindowLayout MainWindowLayoutFor(int windowWidth, bool maximized);

// "Печать таблицы и паспорта" and "HTML" beside the peak grid fit only when
// the window is wide enough for the grid and them; "St" and "Excel" do not
// depend on the width. The table panel and the window both ask this.
bool TableButtonsShown(int windowWidth, int gridWidth);

// After the splitter moves: the prompt line of the marking editor stands 20
// pixels above the drawing area's bottom; the grid is 32 pixels lower than
// its panel.
inline int PromptLineY(const PixelArea& drawingArea) {
    return drawingArea.bottom - 20;
}
inline int GridHeightFor(int tablePanelHeight) {
    return tablePanelHeight - 32;
}

}  // namespace ks
