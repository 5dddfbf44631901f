/*
 * Exercises localization from language codes up to loaded translation files. The table tests map
 * codes, display languages and locale variables; the fixture tests write .loc files below a
 * temporary common folder, run setupLocalization and read the outcome through translateText. A
 * stored code beats the display language, and the chosen code then picks the file. The set-up
 * changes process-wide state (the translate hook, JUCE's current mappings and the global language
 * property), so the fixture has to reset it after each test.
 */
#include "engine/core/GlobalProperties.h"
#include "engine/core/TranslateHook.h"
#include "engine/core/Utf8Text.h"
#include "engine/settings/Localization.h"
#include "engine/settings/LocalizationSetup.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/DamagedCopies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vexo::LocalizationSetup;
using vexo::test::ScopedEnvironment;
namespace localization = vexo::localization;

TEST (Localization, CodesAndNamesOfEveryLanguage)
{
    // Both Chinese codes have to survive the round trip, so they must be matched in full: their
    // first two characters are the same.
    const std::pair<localization::Language, std::string> rows[] = {
        { localization::English, "en" },          { localization::German, "de" },
        { localization::French, "fr" },           { localization::Spanish, "es" },
        { localization::Italian, "it" },          { localization::SimplifiedChinese, "zh-hans" },
        { localization::TraditionalChinese, "zh-hant" }, { localization::Japanese, "jp" },
        { localization::Dutch, "nl" },
    };

    for (const auto& [language, code] : rows)
    {
        EXPECT_EQ (code, localization::getLanguageCode (language));
        EXPECT_EQ (language, localization::getLanguageFromCode (code));
        EXPECT_FALSE (localization::getLanguageName (language).empty());
    }

    EXPECT_EQ ("Traditional Chinese", localization::getLanguageName (localization::TraditionalChinese));

    // The cast lets any int through, so a value that stands for no language has to give an empty
    // string.
    for (const int outside : { -1, 9 })
    {
        EXPECT_EQ ("", localization::getLanguageCode (static_cast<localization::Language> (outside)));
        EXPECT_EQ ("", localization::getLanguageName (static_cast<localization::Language> (outside)));
    }

    EXPECT_TRUE (localization::isCjkLanguage (localization::Japanese));
    EXPECT_FALSE (localization::isCjkLanguage (localization::Dutch));
}

TEST (Localization, LanguageFromCodeUsesTheFirstTwoCharacters)
{
    // Matching is case-sensitive. "zh-hant" is known in full, but "zh-Hant" is not and falls back
    // to its "zh", which means Simplified Chinese. "ja" ends up as English because the code used
    // here for Japanese is "jp".
    const std::pair<std::string, localization::Language> rows[] = {
        { "de-AT", localization::German },  { "nl_BE", localization::Dutch },
        { "ja", localization::English },    { "zh", localization::SimplifiedChinese },
        { "zh-TW", localization::SimplifiedChinese }, { "zh-Hant", localization::SimplifiedChinese },
        { "DE", localization::English },    { "pt", localization::English },
        { "e", localization::English },     { "", localization::English },
    };

    for (const auto& [code, language] : rows)
        EXPECT_EQ (language, localization::getLanguageFromCode (code)) << code;
}

TEST (Localization, DefaultCodeFromTheDisplayLanguage)
{
    // For Chinese the region picks the script, whatever its case: TW, HK and MO give zh-hant, all
    // other rows zh-hans. Elsewhere the region is cut off, and the rest is kept even if no such
    // language exists, as with "pt".
    const std::pair<juce::String, juce::String> rows[] = {
        { "zh-TW", "zh-hant" }, { "zh-hk", "zh-hant" }, { "zh-MO", "zh-hant" }, { "zh-CN", "zh-hans" },
        { "zh", "zh-hans" },    { "pt-BR", "pt" },      { "de", "de" },          { "", "" },
    };

    for (const auto& [display, code] : rows)
        EXPECT_EQ (code, LocalizationSetup::getDefaultLanguageCode (display)) << display;
}

TEST (Localization, DisplayLanguageFromTheLocaleVariables)
{
    struct Row
    {
        std::optional<std::string> language, all, messages, lang;
        juce::String expected;
    };

    // LC_ALL beats LC_MESSAGES, which beats LANG. The first entry of LANGUAGE beats LANG, except
    // under the C locale, where "nl:en" has to give en and not nl. Encoding and modifier are cut
    // off and the underscore becomes a hyphen: de_AT.UTF-8 turns into de-AT.
    const Row rows[] = {
        { std::nullopt, std::nullopt, std::nullopt, "de_AT.UTF-8", "de-AT" },
        { std::nullopt, std::nullopt, "zh_TW.UTF-8", "de_DE.UTF-8", "zh-TW" },
        { std::nullopt, "fr_FR@euro", "zh_TW", "de_DE", "fr-FR" },
        { "nl:en", std::nullopt, std::nullopt, "de_DE.UTF-8", "nl" },
        { "nl:en", std::nullopt, std::nullopt, "C.UTF-8", "en" },
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en" },
    };

    for (const auto& row : rows)
    {
        // All four are set or unset in every row, otherwise the locale of the machine running the
        // test would leak into the result.
        const ScopedEnvironment language ("LANGUAGE", row.language);
        const ScopedEnvironment all ("LC_ALL", row.all);
        const ScopedEnvironment messages ("LC_MESSAGES", row.messages);
        const ScopedEnvironment lang ("LANG", row.lang);
        EXPECT_EQ (row.expected, LocalizationSetup::getSystemDisplayLanguage());
    }
}

namespace
{
// Keeps zero bytes that a literal holds.
template <size_t size>
std::string bytesOf (const char (&literal)[size])
{
    // The array size includes the literal's terminating zero, so one is taken off: "\xff\xfe" has
    // size 3 and gives 2 bytes. Without the explicit length the string would end at the first zero
    // byte.
    return std::string (literal, size - 1);
}

// Gives each test an empty common folder, an empty settings store and a processor without
// properties, and undoes the global effects of the set-up afterwards.
class LocalizationSetupTest : public ::testing::Test
{
protected:
    juce::TemporaryFile commonFolder;
    // Must stay below commonFolder: members are initialised in the order of their declaration, and
    // this one reads the folder's path.
    ScopedEnvironment dataDirs { "XDG_DATA_DIRS", commonFolder.getFile().getFullPathName().toStdString() };
    juce::PropertySet propertiesFile;
    vexo::PropertyContainer processorProperties;

    void TearDown() override
    {
        // These three outlive the fixture. Left as they are, the next test would start with this
        // one's table and language.
        localization::setTranslateFunction ({});
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        vexo::globalProperties.setProperty (vexo::uiLanguagePropertyId, localization::English);
        // TemporaryFile removes its path only if that is a file or an empty folder, and the tests
        // create folders with files in it.
        commonFolder.getFile().deleteRecursively();
    }

    // Writes to the place where the lookup expects a product's translations: the maker's folder,
    // then the given folder, then Localization. The file is returned so that tests can overwrite
    // it with raw bytes. The checks are EXPECT because ASSERT can't be used in a function that
    // returns a value.
    juce::File writeTranslations (const juce::String& folder, const juce::String& fileName, const juce::String& content)
    {
        auto file = commonFolder.getFile().getChildFile ("Vexo Digital").getChildFile (folder).getChildFile ("Localization").getChildFile (fileName);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }
};
} // namespace

TEST_F (LocalizationSetupTest, TranslationFilePathAndUnsafeNames)
{
    const auto maker = commonFolder.getFile().getChildFile ("Vexo Digital");
    EXPECT_EQ (maker.getChildFile ("Zentil/Localization/Zentil_zh-hant.loc"), LocalizationSetup::getLocalizationFile ("Zentil", "zh-hant"));
    // The folder and the file name are cleaned differently. In the folder the colon turns into a
    // blank, which leaves two blanks in a row; in the file name colon and blank are both dropped.
    EXPECT_EQ (maker.getChildFile ("Orbelle  Pro/Localization/OrbellePro_de.loc"), LocalizationSetup::getLocalizationFile ("Orbelle: Pro", "de"));

    // A name or code that could lead out of the folder, or an empty name, has to give the empty
    // File instead of a path.
    for (const auto& [name, code] : { std::pair<juce::String, juce::String> { "Zentil", "/../../../etc/passwd" },
                                      { "Zentil", "de/../../x" },
                                      { "..", "de" },
                                      { "a/b", "de" },
                                      { "", "de" } })
        EXPECT_EQ (juce::File(), LocalizationSetup::getLocalizationFile (name, code)) << name << " " << code;
}

TEST_F (LocalizationSetupTest, StoredLanguageWinsAndItsTableTranslatesBothWays)
{
    writeTranslations ("Zentil", "Zentil_de.loc", "language: German\n\"Off\" = \"Aus\"\n\"Ceiling\" = \"Decke\"\n");
    propertiesFile.setValue ("UI-Language", "de");

    std::vector<int> notified;
    // Keeps the ids in the order they arrive, so the test can tell one notification from several.
    struct Recorder : vexo::PropertyContainer::Listener
    {
        std::vector<int>* ids;
        void propertyChanged (int id, const Variant&) override { ids->push_back (id); }
    } recorder;
    recorder.ids = &notified;
    vexo::globalProperties.addListener (&recorder);

    // The display language differs from the stored "de" on purpose: if it won, the language would
    // be Traditional Chinese.
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "zh-TW");
    // The recorder is a local and globalProperties is not, so it has to be removed before the test
    // ends.
    vexo::globalProperties.removeListener (&recorder);

    // The whole set-up may announce just one change.
    EXPECT_EQ (std::vector<int> { 4 }, notified);
    EXPECT_EQ (localization::German, localization::getCurrentLanguage());
    EXPECT_EQ ("Aus", localization::translateText ("Off"));
    // Lookups are case-sensitive, and a text without an entry comes back unchanged: "off" does not
    // find "Off".
    EXPECT_EQ ("off", localization::translateText ("off"));
    EXPECT_EQ ("Gain", localization::translateText ("Gain"));
    // JUCE's own translate has to see the same table, since framework texts don't go through
    // translateText.
    EXPECT_EQ (juce::String ("Decke"), juce::translate ("Ceiling"));
}

TEST_F (LocalizationSetupTest, DisplayLanguageChoosesWhenNothingIsStoredAndFilesFallBackInOrder)
{
    // The files are added from the lowest rank to the highest and none is deleted, so each later
    // expectation proves precedence over the files already there. The first one belongs to neither
    // the product nor its suite.
    writeTranslations ("Morvane", "Morvane_zh-hant.loc", "\"Off\" = \"morvane\"\n");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "zh-TW");
    EXPECT_EQ (localization::TraditionalChinese, localization::getCurrentLanguage());
    EXPECT_EQ ("morvane", localization::translateText ("Off"));

    // Property 6 names the suite, whose folder is searched after the product's own.
    processorProperties.setProperty (6, "Orbelle", false);
    writeTranslations ("Orbelle", "Orbelle_zh-hant.loc", "\"Off\" = \"suite\"\n");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "zh-TW");
    EXPECT_EQ ("suite", localization::translateText ("Off"));

    writeTranslations ("Zentil", "Zentil_zh-hant.loc", "\"Off\" = \"product\"\n");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "zh-TW");
    EXPECT_EQ ("product", localization::translateText ("Off"));

    // What gets stored is the code of the current language, zh-hant, and not the display language
    // zh-TW that led to it.
    LocalizationSetup::storeCurrentLanguage (propertiesFile);
    EXPECT_EQ (juce::String ("zh-hant"), propertiesFile.getValue ("UI-Language"));
}

TEST_F (LocalizationSetupTest, UnknownCodeStillLooksForItsFileAndNoFileClearsTheTable)
{
    // "pt" is no known language, so the current language becomes English, yet the file is looked
    // up by the code and its texts are used.
    writeTranslations ("Zentil", "Zentil_pt.loc", "\"Off\" = \"Desligado\"\n");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "pt-BR");
    EXPECT_EQ (localization::English, localization::getCurrentLanguage());
    EXPECT_EQ ("Desligado", localization::translateText ("Off"));

    // The code now has no file. The earlier table must go, or Dutch would show the texts of the
    // previous set-up.
    propertiesFile.setValue ("UI-Language", "nl");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "pt-BR");
    EXPECT_EQ (localization::Dutch, localization::getCurrentLanguage());
    EXPECT_EQ ("Off", localization::translateText ("Off"));
    EXPECT_EQ (nullptr, juce::LocalisedStrings::getCurrentMappings());
}

TEST_F (LocalizationSetupTest, DamagedOrHostileInputLeavesTextsUnchanged)
{
    // Every entry is built so that "Off" has no usable translation. A file that still gave one,
    // even in part, would fail the check below.
    const std::string damagedFiles[] = {
        bytesOf ("\"Off\" = \"Aus\xff"),             // ends inside a broken sequence
        bytesOf ("\"Off\" = \"A\0us\"\n"),          // a zero byte
        bytesOf ("\"Off\" = \"\xe2\x82\"\n"),        // sequence cut short
        bytesOf ("\xf8\x88\x80\x80\x80\"Off\" = \"Aus\"\n"), // no such lead byte
        bytesOf ("\"Off\"\n"),                        // no translation after the text
        bytesOf ("\"Off"),                            // no closing quote
        bytesOf ("\"Off\\\" = Aus\n"),               // the closing quote escaped
        bytesOf ("\xef\xbb\xbf"),                     // only the UTF-8 byte-order mark
        bytesOf ("\xff\xfe"),                         // only the UTF-16 one
        bytesOf ("\xff\xfe\"\0O\0f\0f\0\"\0 \0=\0 \0\"\0A\0\""), // UTF-16 with an odd byte count
        bytesOf ("\xff\xfe\"\0O\0f\0f\0\"\0=\0\"\0\x3d\xd8\"\0"), // UTF-16 with a lone surrogate
        bytesOf ("\"Off\" = \"\xc0\xaf\"\n"),          // an overlong form
        bytesOf ("\"Off\" = \"\xed\xa0\x80\"\n"),      // a surrogate in UTF-8
    };

    propertiesFile.setValue ("UI-Language", "de");

    for (const auto& content : damagedFiles)
    {
        // Creates the file and its folders first; the raw bytes then go in with replaceWithData,
        // because a juce::String can't carry malformed text unchanged.
        const auto file = writeTranslations ("Zentil", "Zentil_de.loc", {});
        // Has to be fatal: if the write failed, the empty file would leave "Off" untranslated too
        // and the row would pass without testing anything.
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));

        LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");
        EXPECT_EQ ("Off", localization::translateText ("Off"));
        // The language comes from the stored code, so a damaged file doesn't change it.
        EXPECT_EQ (localization::German, localization::getCurrentLanguage());
    }

    // A line without a translation costs only itself.
    writeTranslations ("Zentil", "Zentil_de.loc", "\"Off\"\n\"On\" = \"Ein\"\n");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");
    EXPECT_EQ ("Ein", localization::translateText ("On"));

    // Malformed text given to the hook comes back as it is, without reaching the framework.
    const std::string malformed = "\"Off\xe2";
    EXPECT_EQ (malformed, localization::translateText (malformed));

    // A stored code that walks out of the folder finds nothing, however the files lie.
    writeTranslations ("Zentil", "Zentil_x.loc", "\"Off\" = \"escaped\"\n");
    // Put into the file name, this gives
    // Localization/Zentil_de/../../../Zentil/Localization/Zentil_x.loc. The three steps up lead to
    // the maker's folder and the rest back down to the file just written, so an unchecked path
    // would yield "escaped". The first two characters still select German.
    propertiesFile.setValue ("UI-Language", "de/../../../Zentil/Localization/Zentil_x");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");
    EXPECT_EQ (localization::German, localization::getCurrentLanguage());
    EXPECT_EQ ("Off", localization::translateText ("Off"));
}

TEST_F (LocalizationSetupTest, StoredCodeIsNeverTheTranslatedOne)
{
    // "it" is also an English word a table may well translate.
    writeTranslations ("Zentil", "Zentil_it.loc", "\"it\" = \"esso\"\n\"Italian\" = \"Italiano\"\n");
    propertiesFile.setValue ("UI-Language", "it");
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");

    // Language names go through the table but codes must not: if getLanguageCode were translated,
    // the store would receive "esso", which no later start could read as Italian.
    EXPECT_EQ ("Italiano", localization::getLanguageName (localization::Italian));
    LocalizationSetup::storeCurrentLanguage (propertiesFile);
    EXPECT_EQ (juce::String ("it"), propertiesFile.getValue ("UI-Language"));
}

TEST_F (LocalizationSetupTest, TranslationFilesMayCarryAByteOrderMark)
{
    propertiesFile.setValue ("UI-Language", "fr");
    const auto file = writeTranslations ("Zentil", "Zentil_fr.loc", {});

    // The two true arguments make JUCE write UTF-16 with its byte-order mark. The text still has
    // to come out as UTF-8.
    ASSERT_TRUE (file.replaceWithText (juce::String::fromUTF8 ("\"Off\" = \"D\xc3\xa9sactiv\xc3\xa9\"\n"), true, true, "\n"));
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");
    EXPECT_EQ ("D\xc3\xa9sactiv\xc3\xa9", localization::translateText ("Off"));

    // Here the mark stands right before the first quote, so it must be skipped for the first entry
    // to be found.
    const std::string utf8WithMark = "\xef\xbb\xbf\"Off\" = \"Arr\xc3\xaat\"\n";
    ASSERT_TRUE (file.replaceWithData (utf8WithMark.data(), utf8WithMark.size()));
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");
    EXPECT_EQ ("Arr\xc3\xaat", localization::translateText ("Off"));
}

TEST_F (LocalizationSetupTest, MutationsOfATranslationFileGiveSafeTexts)
{
    // The sample covers what a parser can trip over: a mark, header lines, escaped quotes and
    // characters of two, three and four bytes (c2 b5, e2 86 92, f0 9f 8e 9a).
    const std::string good = "\xef\xbb\xbf" "language: German\ncountries: de at ch\n\n"
                             "\"Off\" = \"Aus\"\n\"On\" = \"Ein\"\n\"Ceiling\" = \"Obergrenze \\\"dB\\\"\"\n"
                             "\"Look-ahead time\" = \"Vorschau (\xc2\xb5s) \xe2\x86\x92 \xf0\x9f\x8e\x9a\"\n";
    auto copies = vexo::test::damagedCopiesOf (good, 2);
    const auto inserted = vexo::test::copiesWithInsertionsOf (good, 256);
    copies.insert (copies.end(), inserted.begin(), inserted.end());

    propertiesFile.setValue ("UI-Language", "de");
    const auto file = writeTranslations ("Zentil", "Zentil_de.loc", {});

    for (const auto& copy : copies)
    {
        ASSERT_TRUE (vexo::test::writeQuickly (file.getFullPathName().toStdString(), copy));
        LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");

        // A changed byte may rightly give another translation, so only well-formed UTF-8 is asked
        // for, not a certain text. "Release" has no entry in the sample and takes the path of an
        // unknown text.
        for (const auto* text : { "Off", "On", "Ceiling", "Look-ahead time", "Release" })
            EXPECT_TRUE (vexo::Utf8Text::isWellFormed (localization::translateText (text)));
    }
}

TEST_F (LocalizationSetupTest, SetUpAgainWhileOtherThreadsTranslate)
{
    writeTranslations ("Zentil", "Zentil_de.loc", "\"Off\" = \"Aus\"\n");
    propertiesFile.setValue ("UI-Language", "de");
    // The first set-up comes before the threads start, so "Aus" is the right answer from their
    // first call on.
    LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");

    std::atomic<bool> running { true };
    std::atomic<int> unexpected { 0 };
    std::vector<std::thread> translators;

    for (int index = 0; index < 2; ++index)
        translators.emplace_back ([&] {
            // The file never changes, so any other answer means that a reader saw a half-finished
            // swap. Even a moment without hook or table would count, since "Off" would then come
            // back untranslated.
            while (running)
                if (localization::translateText ("Off") != "Aus")
                    ++unexpected;
        });

    // Each set-up replaces the table and the hook; a translation in flight must finish on a live table.
    for (int round = 0; round < 200; ++round)
        LocalizationSetup::setupLocalization (propertiesFile, "Zentil", processorProperties, "en");

    // Must come before the joins, or the readers would never leave their loops. The joins in turn
    // must come before the end of the test, because the threads use its locals by reference.
    running = false;

    for (auto& thread : translators)
        thread.join();

    EXPECT_EQ (0, unexpected.load());
}
