// The kit's buttons as the page tests reach them: by the id a page gave them.
#pragma once

#include <QWidget>

namespace kit_test {

// The first button of the kind with the id among the widget's children; null without one.
template <class Button>
Button* FindButton(QWidget* page, int id)
{
    for (Button* button : page->findChildren<Button*>())
        if (button->GetId() == id)
            return button;
    return nullptr;
}

} // namespace kit_test
