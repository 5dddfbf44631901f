/*
 * Checks that a Uuid can be written as text and read back, and that malformed text is refused with
 * an exception.
 */
#include "engine/audio/Uuid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexo
{
namespace
{
// The third group starts with a zero digit, so the text form also shows that groups are padded to
// full width.
const Uuid sample { 0x328e1182u, 0xba46, 0x0abc, { 0x8e, 0xbe, 0x2c, 0x5f, 0x20, 0x9a, 0xae, 0xe6 } };

TEST (Uuid, TextFormIsLowerCaseEightFourFourSixteen)
{
    EXPECT_EQ (Uuid().toString(), "00000000-0000-0000-0000000000000000");
    EXPECT_EQ (sample.toString(), "328e1182-ba46-0abc-8ebe2c5f209aaee6");
    // 32 hex digits and three dashes.
    EXPECT_EQ (sample.toString().size(), 35u);
}

TEST (Uuid, ParsesBothDashFormsAndEitherCase)
{
    EXPECT_EQ (Uuid (sample.toString()), sample);
    EXPECT_EQ (Uuid ("328e1182-ba46-0abc-8ebe-2c5f209aaee6"), sample);
    EXPECT_EQ (Uuid ("328E1182-BA46-0ABC-8EBE2C5F209AAEE6"), sample);
    EXPECT_NE (Uuid ("328e1182-ba46-0abc-8ebe2c5f209aaee7"), sample);
}

TEST (Uuid, MalformedTextThrows)
{
    // Text that ends too early and text with a wrong digit throw different exception types.
    EXPECT_THROW (Uuid ("328e118"), std::out_of_range);
    EXPECT_THROW (Uuid (""), std::out_of_range);
    EXPECT_THROW (Uuid ("328e1182-ba46-0abc-8ebe2c5f209aaeeZ"), std::invalid_argument);
    EXPECT_THROW (Uuid ("zzzzzzzz-ba46-0abc-8ebe2c5f209aaee6"), std::invalid_argument);
}
} // namespace
} // namespace vexo
