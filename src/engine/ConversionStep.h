#pragma once

// Where one file of a run stands, in the order it goes through them. A
// file passed over before its work begins goes from Waiting to Done.
enum class ConversionStep {
    Waiting,
    // An MP3 becomes a temporary WAV.
    Decoding,
    // The encoder's input is copied or converted, its output reserved.
    Preparing,
    Encoding,
    // The VQF is decoded whole.
    Checking,
    // The checked VQF replaces the old one.
    Committing,
    Done,
};
