// The skinned trackbar: the class library's slider drawn from the skin's "slider" set over the parent's
// skinned background: the NORMAL picture as groove, SELECTED as the filled bar, POS as the thumb.
#pragma once

#include "foundation/wnd/xSliderCtrl.h"
#include "skin/tlxSkinElement.h"

class tlxSkinSlider : public xSliderCtrl {
public:
    ~tlxSkinSlider() override = default;
    // Stores the set and takes the thumb size from its POS picture.
    bool SetElement(tlxSkinElement* element);
    void DrawThumb(CDC* dc, RECT* rect) override;
    void DrawBar(CDC* dc, RECT* rect) override;
    void DrawBackground(CDC* dc) override;

private:
    tlxSkinElement* m_element = nullptr;
};
