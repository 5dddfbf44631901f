#pragma once

#include <juce_core/juce_core.h>

namespace vexo
{
/**
    The per-user and the all-users application-data folders, under which the maker's folder holds the
    properties file, presets, translations, typefaces and help.

    On this platform they follow the XDG base-directory conventions:
    per-user = $XDG_CONFIG_HOME, else ~/.config;
    common   = the first entry of $XDG_DATA_DIRS, else /usr/local/share.
    An empty or relative value counts as unset, so a stray environment never makes these relative to
    whatever the current directory happens to be. The environment is read on every call (tests point
    both at temporary folders). Neither folder is created here.
*/
class ApplicationDataFolders
{
public:
    ApplicationDataFolders() = delete;

    /** The current user's application-data folder. */
    static juce::File getUserFolder();

    /** The application-data folder shared by all users (factory presets, translations, help). */
    static juce::File getCommonFolder();

    /** The maker's folder under one of the two, e.g. ~/.config/Vexo Digital. */
    static juce::File getMakerFolder (bool common);

    /** The maker's name, the folder name that every product of the maker shares. */
    static const char* const makerName;
};
} // namespace vexo
