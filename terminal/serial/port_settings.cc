/*
 * Translates a profile record's numeric ids into the settings an open-port element carries; an
 * unknown port, data, parity or stop id gets a default rather than an error.
 */
#include "terminal/serial/port_settings.h"

namespace twy {

PortSettings PortSettingsOf(const ProfileRecord& record) {
    PortSettings s;
    const std::uint16_t port = record.word(PRO_PORT);
    // Id 193 gives '1' + 2 = '3'; an id outside the range falls back to '1'.
    s.portDigit = port >= 191 && port <= 194 ? static_cast<char>('1' + port - 191) : '1';
    const std::uint16_t speed = record.word(PRO_SPEED);
    s.speed = SpeedOfId(speed);
    s.readerPause = speed >= 130 && speed <= 132 ? 20 : 0;
    s.dataBits = record.word(PRO_DATABITS) == DATA_8 ? 8 : 7;
    switch (record.word(PRO_PARITY)) {
        case PARITY_ODD:
            s.parity = 1;
            break;
        case PARITY_NONE:
            s.parity = 0;
            break;
        default:
            s.parity = 2;
            break;
    }
    s.stopBits = record.word(PRO_STOPBITS) == STOP_2 ? 2 : 0;
    return s;
}

}  // namespace twy
