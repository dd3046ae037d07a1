// Help files: HTML with one <section id="panel-N"> ... </section> per panel
// (N a decimal panel id up to 65535); the first <h1>, <h2> or <h3> in a
// section is the panel's title. Sections do not nest; a section without its
// closing tag runs to the end of the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"

struct HelpPanel {
    ULONG id;
    std::string title;  ///< plain text (tags removed), UTF-8
    std::string html;   ///< the section's content, UTF-8
};

/// The panels of a help file, in file order; a repeated id keeps the first.
std::vector<HelpPanel> HelpParsePanels(std::string_view html);
