// The numbers of the registry scripts among the resources. Macros, because the resource compiler reads this too.
#pragma once

#define IDR_APP_ID 101
#define IDR_LFX_CLASS 111
#define IDR_GFX_CLASS 121
