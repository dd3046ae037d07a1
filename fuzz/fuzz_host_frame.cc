// A host data frame as the screen holds it: length, check field and the
// plane decoding of any characters; and the decoder alone over the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/transfer/host_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size < 1920 ? size : 1920);
    std::string screen = input;
    screen.resize(1920, ' ');
    twy::PlaneDecoder decoder;
    std::string bytes;
    twy::DecodeHostFrame(screen, decoder, bytes);
    // The same data made into a valid frame must decode to what the encoder put in.
    twy::PlaneDecoder plain;
    std::string decoded;
    if (plain.decode(input, decoded)) {
        twy::PlaneEncoder encoder;
        std::string chars;
        for (char c : decoded) encoder.encode(static_cast<std::uint8_t>(c), chars);
        const std::string frame = "A?" + twy::PcFrame(chars).substr(0, 6) +
                                  twy::LengthField(static_cast<unsigned>(chars.size())) + chars;
        if (frame.size() <= 1920) {
            twy::PlaneDecoder again;
            std::string back;
            if (!twy::DecodeHostFrame(frame, again, back) || back != decoded) __builtin_trap();
        }
    }
    return 0;
}
