// Playlist addresses: stations often publish a .pls or .m3u file that names
// the stream instead of the stream itself. This reads such a file into the
// stream addresses it lists, in the order they are to be tried.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Whether the path of url ends in ".pls", ".m3u" or ".m3u8" (any case).
bool isPlaylistUrl(const QByteArray& url);
// Whether a Content-Type names a playlist (audio/x-scpls, audio/x-mpegurl,
// audio/mpegurl; parameters and case ignored).
bool isPlaylistContentType(const QByteArray& contentType);

struct PlaylistEntries {
  QList<QByteArray> urls;  // absolute http/https addresses, in order
  QString error;           // why nothing was read, for the user; empty when urls has some
};

// Reads a PLS ("[playlist]" with File1, File2, ...) or M3U/M3U8 text (one
// address a line, "#" lines are comments). Relative addresses are taken
// relative to baseUrl, the playlist's own address. Streaming playlists
// (segment lists with #EXT-X- tags) are refused: their entries are pieces
// of one stream, not streams.
PlaylistEntries readPlaylist(const QByteArray& text, const QByteArray& baseUrl);
