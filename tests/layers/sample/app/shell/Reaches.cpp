// A file the include check must refuse (it is never built): it opens a socket itself.
#include <sys/socket.h>
#include   <glib.h>
#include <boost/asio/ip/tcp.hpp>

#include "kit/net/ConnectProbe.h"
