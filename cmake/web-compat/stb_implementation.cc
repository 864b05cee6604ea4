// The web build's stb_image and stb_image_write: Debian's libstb is a host
// library, so the single-file implementations are compiled here once.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
