// The program linked whole has no compression library. libtelnet calls zlib
// for two things only: to deflate what the door sends once the door starts
// MCCP, which it never does, and to inflate what a caller sends after a
// COMPRESS2 subnegotiation, offered or not. MCCP runs from a server to its
// client, so nothing a caller sends compressed is a key, and inflating it
// would only be work done on a stranger's bytes. These take zlib's place and
// refuse every stream; libtelnet then reports the refusal as an error, and
// the socket line drops the rest of the input as it drops inflated input.
#include <zlib.h>

extern "C" {

int inflateInit_(z_streamp, const char*, int) { return Z_VERSION_ERROR; }
int deflateInit_(z_streamp, int, const char*, int) { return Z_VERSION_ERROR; }
int inflate(z_streamp, int) { return Z_STREAM_ERROR; }
int deflate(z_streamp, int) { return Z_STREAM_ERROR; }
int inflateEnd(z_streamp) { return Z_STREAM_ERROR; }
int deflateEnd(z_streamp) { return Z_STREAM_ERROR; }
const char* zError(int) { return "this program has no compression"; }

}  // extern "C"
