// HLabel: the label of the driver's dialogs, the label kit's CLabel with two
// changes to its layout: the text keeps 4 pixels from the left and right
// edges, and with the centre-image style a one-line text keeps the static
// style's horizontal alignment (the kit would centre it).
#pragma once

#include "platform/ui/Label.h"

class HLabel : public CLabel
{
  public:
    static constexpr LONG kTextInset = 4;

    // The caption look: text in the active caption's colour and, with
    // bWindowBackground, the window colour behind it.
    void SetCaptionLook(BOOL bWindowBackground = FALSE);
    // The preset look the dialogs do not use: Tahoma 12 points bold, the
    // button-highlight colour on the button shadow.
    void SetPresetLook();

    Paint GetPaint(const RECT& client) const override;
};
