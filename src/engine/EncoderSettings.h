#pragma once

class AppContext;

// The encoder choice, the SoundVQ encoder's place and the temporary folder,
// read from the settings into the context before the first run.
class EncoderSettings {
public:
    static void load(AppContext& context);
};
