/*
 * Builds, lays out and paints a small dialog made of three labels, a button and a vector logo. The
 * constructor fills in the fixed texts, adds the children, parses the logo and picks the fonts
 * before it sets the size, which triggers the first layout. The title stays empty until setTitle
 * is called. A change of look-and-feel renews the fonts only. Pressing OK hides the parent and
 * deletes nothing, so the same dialog can be shown again.
 */
#include "ui/dialogs/AboutDialog.h"

#include "ui/BaseTheme.h"

#include <VexoIdentity.h>

#include <algorithm>
#include <cstring>

namespace vexo
{
namespace
{
// The maker's word mark: the V badge and "VEXO DIGITAL" as outlines, so it needs no font. Blue badge and
// grey letters read on the dark and the light themes alike.
const char* const logoSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="268" height="32" viewBox="0 0 268 32">
  <path fill="#2f8fd8" fill-rule="evenodd" d="M6 0 L26 0 Q32 0 32 6 L32 26 Q32 32 26 32 L6 32 Q0 32 0 26 L0 6 Q0 0 6 0 Z M7 8 L11.5 8 L16 20 L20.5 8 L25 8 L18.2 25 L13.8 25 Z"/>
  <g fill="#8c96a0" fill-rule="evenodd">
    <path transform="translate(44 4)" d="M0 0 L4.5 0 L10 17 L15.5 0 L20 0 L12.2 24 L7.8 24 Z"/>
    <path transform="translate(68 4)" d="M0 0 L18 0 L18 4 L4 4 L4 10 L15 10 L15 14 L4 14 L4 20 L18 20 L18 24 L0 24 Z"/>
    <path transform="translate(90 4)" d="M0 0 L4.8 0 L10 8.6 L15.2 0 L20 0 L12.4 12 L20 24 L15.2 24 L10 15.4 L4.8 24 L0 24 L7.6 12 Z"/>
    <path transform="translate(114 4)" d="M6 0 L14 0 Q20 0 20 6 L20 18 Q20 24 14 24 L6 24 Q0 24 0 18 L0 6 Q0 0 6 0 Z M7 4 Q4 4 4 7 L4 17 Q4 20 7 20 L13 20 Q16 20 16 17 L16 7 Q16 4 13 4 Z"/>
    <path transform="translate(144 4)" d="M0 0 L12 0 Q20 0 20 8 L20 16 Q20 24 12 24 L0 24 Z M4 4 L4 20 L11.5 20 Q16 20 16 15.5 L16 8.5 Q16 4 11.5 4 Z"/>
    <path transform="translate(168 4)" d="M0 0 L4 0 L4 24 L0 24 Z"/>
    <path transform="translate(176 4)" d="M6 0 L18 0 L18 4 L7 4 Q4 4 4 7 L4 17 Q4 20 7 20 L13 20 Q16 20 16 17 L16 14 L10 14 L10 10 L20 10 L20 18 Q20 24 14 24 L6 24 Q0 24 0 18 L0 6 Q0 0 6 0 Z"/>
    <path transform="translate(200 4)" d="M0 0 L4 0 L4 24 L0 24 Z"/>
    <path transform="translate(208 4)" d="M0 0 L20 0 L20 4 L12 4 L12 24 L8 24 L8 4 L0 4 Z"/>
    <path transform="translate(228 4)" d="M7.8 0 L12.2 0 L20 24 L15.6 24 L13.9 19 L6.1 19 L4.4 24 L0 24 Z M7.4 15 L12.6 15 L10 7 Z"/>
    <path transform="translate(252 4)" d="M0 0 L4 0 L4 20 L16 20 L16 24 L0 24 Z"/>
  </g>
</svg>)svg";
} // namespace

AboutDialog::AboutDialog()
{
    titleLabel.setName ("vexoLabel");
    versionLabel.setName ("versionLabel");
    versionLabel.setText (juce::translate ("Version") + " " + identity::versionText, juce::dontSendNotification);
    rightsNoticeLabel.setName ("copyrightLabel");
    // The year comes from the day this source file was compiled, so it changes only when this file
    // is compiled again.
    rightsNoticeLabel.setText (makeRightsNotice (yearOfBuildDate (__DATE__)), juce::dontSendNotification);
    okButton.setName ("okButton");
    okButton.setButtonText (juce::translate ("OK"));
    okButton.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &versionLabel, &rightsNoticeLabel, &okButton })
        addAndMakeVisible (child);

    // The result is null when the data cannot be parsed, which is why paint tests the pointer
    // before drawing.
    logo = juce::Drawable::createFromImageData (logoSvg, std::strlen (logoSvg));
    updateFonts();
    // Comes last because the size change calls resized, which places the children set up above.
    setSize (dialogWidth, dialogHeight);
}

AboutDialog::~AboutDialog()
{
    okButton.removeListener (this);
}

void AboutDialog::setTitle (const juce::String& text)
{
    titleLabel.setText (text, juce::dontSendNotification);
}

juce::String AboutDialog::yearOfBuildDate (const juce::String& buildDate)
{
    // A string shorter than four characters comes back whole.
    return buildDate.getLastCharacters (4);
}

juce::String AboutDialog::makeRightsNotice (const juce::String& year)
{
    // Short enough for the row beside the OK button at 14 pixels.
    return juce::String::fromUTF8 ("\xc2\xa9 ") + year + " " + identity::makerName + ". "
           + juce::translate ("All rights reserved.");
}

void AboutDialog::updateFonts()
{
    // Heights follow the theme's font scale (larger for the Chinese and Japanese UI languages).
    const auto* theme = dynamic_cast<const BaseTheme*> (&getLookAndFeel());
    // Scales the nominal height before asking the theme for a font: at a scale of 1.5 the 14-pixel
    // notice would be 21 pixels high. Under a look-and-feel that is not a BaseTheme the height is
    // used unscaled.
    const auto font = [theme] (float height)
    {
        return theme != nullptr ? theme->getThemeFont (height * theme->getFontScale(), juce::Font::plain)
                                : juce::Font (height);
    };
    titleLabel.setFont (font (titleFontHeight));
    rightsNoticeLabel.setFont (font (rightsNoticeFontHeight));
}

void AboutDialog::lookAndFeelChanged()
{
    updateFonts();
}

void AboutDialog::paint (juce::Graphics& g)
{
    if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
        theme->drawBackground (g, getWidth(), getHeight());

    // The 268-unit-wide logo exceeds the 240-pixel area, so it shrinks to about nine tenths of its
    // size.
    if (logo != nullptr)
        logo->drawWithin (g, getLogoArea(),
                          juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid
                              | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
}

void AboutDialog::resized()
{
    // Size inside a 16-pixel border, never negative. Every part below takes at most what is left,
    // so a tiny dialog yields empty rectangles instead of negative sizes.
    const auto a = std::max (getWidth() - 32, 0);
    const auto b = std::max (getHeight() - 32, 0);
    const auto leftColumn = std::min (a, 46);
    const auto topBand = std::min (b, 40);

    // At 440 x 240, a is 408 and b is 208: the title starts at x 62, y 56 and is 362 x 40, with
    // the version right under it at y 96.
    const auto x = 16 + leftColumn;
    const auto width = a - leftColumn;
    const auto belowTopBand = b - topBand;
    const auto titleHeight = std::min (belowTopBand, 40);
    titleLabel.setBounds (x, 16 + topBand, width, titleHeight);
    versionLabel.setBounds (x, 16 + topBand + titleHeight, width, std::min (belowTopBand - titleHeight, 24));

    // The bottom row is measured up from the lower border: at full size it starts at y 200, with
    // the button at x 330 and the notice filling the 314 pixels to its left.
    const auto rowHeight = std::min (belowTopBand, 24);
    const auto rowY = 16 + b - rowHeight;
    const auto buttonWidth = std::min (a, 94);
    okButton.setBounds (16 + a - buttonWidth, rowY, buttonWidth, rowHeight);
    rightsNoticeLabel.setBounds (16, rowY, a - buttonWidth, rowHeight);
}

void AboutDialog::buttonClicked (juce::Button* button)
{
    // Without a parent the click does nothing.
    if (button == &okButton)
        if (auto* window = getParentComponent())
            window->setVisible (false);
}
} // namespace vexo
