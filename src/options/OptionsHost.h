#pragma once

#include "platform/EncoderKind.h"

class AppContext;
struct Desktop;
class DirectoryScan;
class SharedFileDialog;
class QWidget;

// What the options dialog needs from the main window.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;

    virtual AppContext& context() = 0;
    virtual const Desktop& desktop() const = 0;
    virtual QWidget* dialogOwner() = 0;
    virtual SharedFileDialog& fileDialog() = 0;
    virtual DirectoryScan& directoryScan() = 0;
    // Switches list columns and tag editor to an encoder and stores it as
    // the encoder choice.
    virtual void applyEncoderLayout(EncoderKind encoder) = 0;
};
