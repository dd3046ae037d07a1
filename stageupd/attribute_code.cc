/*
 * Applies the signs of an attribute code to a DOS attribute word, one bit after another, so bits
 * without a sign pass through. With 0x21 and "- +", archive is cleared, hidden is set and
 * read-only stays, giving 0x03.
 */
#include "stageupd/attribute_code.h"

#include <cstddef>

namespace stage {

namespace {

// The NUL returned past the end matches neither sign, so a short or empty code needs no length
// check.
char SignAt(std::string_view code, std::size_t position) {
    return position < code.size() ? code[position] : '\0';
}

std::uint16_t ApplySign(std::uint16_t attributes, char sign, std::uint16_t bit) {
    if (sign == '+') return attributes | bit;
    if (sign == '-') return attributes & ~bit;
    return attributes;
}

}  // namespace

std::uint16_t ApplyAttributeCode(std::uint16_t attributes, std::string_view code) {
    if (SignAt(code, 0) == '-') {
        attributes &= ~kAttrArchive;
    } else {
        attributes |= kAttrArchive;
    }
    attributes = ApplySign(attributes, SignAt(code, 2), kAttrHidden);
    attributes = ApplySign(attributes, SignAt(code, 4), kAttrReadOnly);
    attributes = ApplySign(attributes, SignAt(code, 6), kAttrSystem);
    return attributes;
}

}  // namespace stage
