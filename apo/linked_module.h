// Where there are no DLLs the component is linked into its host, which then does the loader's part.
#pragma once

namespace OrvaneAPO {

void AttachLinkedModule();
void DetachLinkedModule();

} // namespace OrvaneAPO
