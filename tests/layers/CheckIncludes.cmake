# The app reaches the operating system and the libraries the platform layer wraps only through
# kit/ (and the media engine through engine/). Fails when a file under app/ includes one of their
# headers, unless it is one of the files listed below, which still do and are moving to kit.
#   cmake -DSOURCE=<source tree> -P CheckIncludes.cmake
set(forbidden
  # POSIX and Linux
  "sys/[a-z_/]+\\.h" "unistd\\.h" "fcntl\\.h" "dirent\\.h" "pthread\\.h" "signal\\.h" "spawn\\.h"
  "poll\\.h" "netdb\\.h" "ifaddrs\\.h" "arpa/[a-z_]+\\.h" "netinet/[a-z_]+\\.h" "net/[a-z_]+\\.h"
  # GLib, GTK, GStreamer, Asio, libvlc
  "glib[a-z_/.-]*" "gio/[a-z_/.-]+" "gobject/[a-z_/.-]+" "gtk/[a-z_/.-]+" "gdk/[a-z_/.-]+"
  "gst/[a-z_/.-]+" "boost/asio[a-z_/.]*" "boost/beast[a-z_/.]*" "vlc/[a-z_/.]+")
# Files that still include such headers; none may be added. (A file that no longer does is
# only mentioned, so that whoever moves it may drop it here.)
set(still_moving
  app/files/ExtractionFolder.cpp app/files/FilePlacing.cpp app/files/RarArchive.cpp
  app/files/ZipArchive.cpp app/files/ZipReader.cpp app/files/ZipWriter.cpp
  app/servers/FtpConnection.cpp app/servers/FtpConnection.h app/servers/FtpDataConnection.cpp
  app/servers/FtpDataConnection.h app/servers/FtpServer.cpp app/servers/MediaServerCocoaTestController.cpp
  app/servers/MyHTTPConnection.cpp app/shell/PasswordStore.cpp)

list(JOIN forbidden "|" alternatives)
set(pattern "#[ \t]*include[ \t]*<(${alternatives})>")
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/app/*.h ${SOURCE}/app/*.cpp ${SOURCE}/app/*.hpp)
list(SORT files)
set(offending "")
foreach(f ${files})
  file(STRINGS ${SOURCE}/${f} lines REGEX "${pattern}")
  list(FIND still_moving ${f} listed)
  if(lines AND listed EQUAL -1)
    foreach(line ${lines})
      string(STRIP "${line}" line)
      list(APPEND offending "${f}: ${line}")
    endforeach()
  elseif(NOT lines AND NOT listed EQUAL -1)
    message(STATUS "${f} no longer includes a system or library header: it may leave the list")
  endif()
endforeach()
if(offending)
  list(JOIN offending "\n  " text)
  message(FATAL_ERROR "app/ reaches the system or a wrapped library directly; give kit what it needs instead:\n  ${text}")
endif()
list(LENGTH files n)
message(STATUS "${n} files of app/ checked")
