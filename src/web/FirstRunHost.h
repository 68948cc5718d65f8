#pragma once

#include "platform/EncoderKind.h"

struct Desktop;
class SharedFileDialog;
class WebPanel;
class QWidget;

// What the first-run flow needs from the main window.
class FirstRunHost {
public:
    virtual ~FirstRunHost() = default;

    virtual const Desktop& desktop() const = 0;
    virtual QWidget* dialogOwner() = 0;
    virtual SharedFileDialog& fileDialog() = 0;
    virtual WebPanel* webPanel() const = 0;
    // Puts the program frame back where the first run had covered it.
    virtual void leaveFirstRunLayout() = 0;
    virtual void applyEncoderLayout(EncoderKind encoder) = 0;
};
