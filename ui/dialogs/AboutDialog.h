#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexo
{
/**
    The content of the "About" window: the maker's logo, the product name in large type, the version, the
    maker's rights notice and an OK button that hides the window holding the dialog. Fixed at 440 x 240;
    the opener owns the window and sets the title.
*/
class AboutDialog : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int dialogWidth = 440;
    static constexpr int dialogHeight = 240;
    static constexpr float titleFontHeight = 40.0f;
    static constexpr float rightsNoticeFontHeight = 14.0f;

    AboutDialog();
    ~AboutDialog() override;

    /** Shows text (the product name) as the title. Hides juce::Component::setTitle on purpose: the
        opener's title is what the dialog shows. */
    void setTitle (const juce::String& text);

    /** Where the logo is fitted: centred, only ever scaled down. */
    static juce::Rectangle<float> getLogoArea() noexcept { return { 22.0f, 26.0f, 240.0f, 40.0f }; }

    /** The year of a build date in the compiler's form ("Feb  6 2026"): its last four characters. */
    static juce::String yearOfBuildDate (const juce::String& buildDate);

    /** The one-line rights notice for year. */
    static juce::String makeRightsNotice (const juce::String& year);

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::Label& getVersionLabel() const noexcept { return versionLabel; }
    const juce::Label& getRightsNoticeLabel() const noexcept { return rightsNoticeLabel; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button* button) override;

private:
    void updateFonts();

    juce::Label titleLabel;
    juce::Label versionLabel;
    juce::Label rightsNoticeLabel;
    juce::TextButton okButton;
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
} // namespace vexo
