#pragma once

namespace varnelo {

// Tells the shell that items left the Recycle Bin, after a clear or the removal of one item,
// so that the bin's icon on the desktop and in Explorer shows it full or empty as it now is.
void TellShellRecycleBinChanged();

}  // namespace varnelo
