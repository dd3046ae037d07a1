// Menus, accelerators and dialog templates of the terminal window.
#pragma once

namespace twy {

void DefineResources();

}  // namespace twy
