#pragma once

#include "platform/Setting.h"

#include <array>
#include <string_view>

// Where each setting is stored, how its value is spelled and what an absent
// or unreadable value reads as. Sections, keys and spellings are those of
// the files earlier versions wrote, which stay readable both ways.
class SettingsTable {
public:
    enum class Kind {
        // bool as "Yes"/"No"; any text but "Yes" is false.
        YesNo,
        // bool as "1"/"0"; any number but 1 is false.
        OneZero,
        // int as a plain number.
        Whole,
        Text,
        // Pixels kept as twips in the locale's single-precision text.
        SingleTwips,
        // Pixels kept as twips in a plain whole number.
        WholeTwips,
        // EncoderKind by its number; a number naming none is the NTT encoder.
        Encoder,
        // TempFolderPlace by its number; a number naming none is beside the source.
        TempFolder,
    };

    struct Entry {
        Setting setting;
        const char* section;
        // "%1" stands for the part the caller names.
        const char* key;
        Kind kind;
        // The stored text that an absent or unreadable value reads as; none
        // where the default depends on the machine, which the caller knows.
        const char* fallback;
    };

    static consteval const Entry& entry(Setting setting)
    {
        for (const Entry& each : kEntries) {
            if (each.setting == setting)
                return each;
        }
        throw "the setting is missing from the table";
    }

    static consteval bool takesPart(Setting setting)
    {
        return std::string_view(entry(setting).key).find("%1") != std::string_view::npos;
    }

    static consteval bool hasFallback(Setting setting) { return entry(setting).fallback != nullptr; }

private:
    using enum Setting;
    using enum Kind;
    static constexpr std::array kEntries = {
        Entry{FirstRun, "Settings", "FirstRun", YesNo, "Yes"},
        Entry{CheckSvqAtStartup, "Settings", "CheckSVQAtStartup", YesNo, "Yes"},
        // Without a choice: the NTT encoder when its program is in place, else
        // Tolvane's own.
        Entry{UseEncoder, "Settings", "UseEncoder", Encoder, nullptr},
        Entry{SvqPath, "Settings", "svqbatchpath", Text, ""},
        Entry{TempFolderChoice, "Settings", "TempDirLoc", TempFolder, "0"},
        Entry{ChosenTempFolder, "Settings", "TempSpecLoc", Text, ""},
        // Without a choice: one file per processor core, up to a limit.
        Entry{ConcurrentFiles, "Settings", "ConcurrentFiles", Whole, nullptr},
        Entry{QualityMode, "Settings", "QualMode", Whole, "0"},
        Entry{SkipExisting, "Settings", "SkipIfVQF", OneZero, "1"},
        // A run without the dialog takes it as chosen; the dialog offers an
        // unset one unticked.
        Entry{IdleProcess, "Settings", "IdleProcess", OneZero, "1"},
        Entry{ShowEncoder, "Settings", "ShowEncoder", OneZero, "0"},
        Entry{Mono, "Settings", "StereoMono", OneZero, "0"},
        Entry{FileDialogFolder, "Settings", "Path", Text, ""},
        Entry{AddDirectoryAnswer, "Settings", "AddDirValue", Text, ""},
        Entry{LastScanFolder, "Settings", "LastScanFolder", Text, ""},
        Entry{StartCount, "Settings", "xCnt", Whole, "0"},
        Entry{AnonymousFtpPassword, "Settings", "AnonymousFtpPassword", Text, "tolvane@brellis"},
        // The maker's update signing key; its secret half never leaves the maker.
        Entry{UpdatePublicKey, "Settings", "UpdatePublicKey", Text,
            "RWQ4Vfe2QBz4xU8mhAwp3Owcu65V2tqYau9qmgKqUqcBeE3VDZWpFHiN"},
        Entry{RecordedVersion, "VersionInfo", "Tolvane", Text, ""},
        Entry{UpdateOldProgram, "AutoUpdate", "AppPath", Text, ""},
        Entry{UpdateNewProgram, "AutoUpdate", "NewAppPath", Text, ""},
        // Without a placement: a share of the screen.
        Entry{MainLeft, "Windows", "MainLeft", SingleTwips, nullptr},
        Entry{MainTop, "Windows", "MainTop", SingleTwips, nullptr},
        Entry{MainWidth, "Windows", "MainWidth", SingleTwips, nullptr},
        Entry{MainHeight, "Windows", "MainHeight", SingleTwips, nullptr},
        Entry{MainState, "Windows", "MainState", Whole, "0"},
        // 0 leaves the column its share of the list's width.
        Entry{ColumnWidth, "Windows", "Column%1Width", WholeTwips, "0"},
    };
};
