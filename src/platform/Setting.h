#pragma once

// Every per-user setting. SettingsTable says where each is stored, how it is
// spelled and what it is when absent; UserSettings reads and writes it typed.
enum class Setting {
    FirstRun,
    // Whether start-up offers the SoundVQ encoder when it is found.
    CheckSvqAtStartup,
    UseEncoder,
    SvqPath,
    TempFolderChoice,
    ChosenTempFolder,
    ConcurrentFiles,
    // 0 is high quality, any other number normal.
    QualityMode,
    SkipExisting,
    IdleProcess,
    ShowEncoder,
    Mono,
    // Where the add-files dialog starts.
    FileDialogFolder,
    // The folder the add-directory chooser gave last, empty after a cancel.
    AddDirectoryAnswer,
    LastScanFolder,
    StartCount,
    AnonymousFtpPassword,
    UpdatePublicKey,
    // The version that started last; empty for an account older than the record.
    RecordedVersion,
    // The program an update replaces, and its replacement.
    UpdateOldProgram,
    UpdateNewProgram,
    MainLeft,
    MainTop,
    MainWidth,
    MainHeight,
    // 1 minimized, 2 maximized, any other number normal.
    MainState,
    // Per list column, by the column's key.
    ColumnWidth,
};
