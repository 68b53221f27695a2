/*
 * Adapts GMime's stream interface to a std::string. A GObject subtype's write hook appends to a
 * caller's string, while reading, seeking, resetting and substreams report failure.
 * NewStringStream creates the object, points it at the string and sets its bounds. After that,
 * GMime reaches the hooks set by the class initialiser through the base stream.
 */
#include "compose/StringStream.h"

namespace {

/// The stream object: GMime's stream state followed by the string it appends to.
struct CorvaneStringStream {
    // Must stay the first member: OutOf and NewStringStream treat a GMimeStream pointer and the
    // object's address as one.
    GMimeStream parent;
    std::string* out;
};

struct CorvaneStringStreamClass {
    GMimeStreamClass parentClass;
};

G_DEFINE_TYPE(CorvaneStringStream, corvane_string_stream, GMIME_TYPE_STREAM)

std::string& OutOf(GMimeStream* stream) {
    return *reinterpret_cast<CorvaneStringStream*>(stream)->out;
}

ssize_t StreamRead(GMimeStream*, char*, size_t) {
    return -1;
}

ssize_t StreamWrite(GMimeStream* stream, const char* buffer, size_t length) {
    OutOf(stream).append(buffer, length);
    // Keeps tell() in step with the bytes appended; each write is taken whole, so it never reports
    // a short write.
    stream->position += static_cast<gint64>(length);
    return static_cast<ssize_t>(length);
}

int StreamFlush(GMimeStream*) {
    return 0;
}

int StreamClose(GMimeStream*) {
    return 0;
}

gboolean StreamEos(GMimeStream*) {
    return FALSE;
}

int StreamReset(GMimeStream*) {
    return -1;
}

gint64 StreamSeek(GMimeStream*, gint64, GMimeSeekWhence) {
    return -1;
}

gint64 StreamTell(GMimeStream* stream) {
    return stream->position;
}

gint64 StreamLength(GMimeStream* stream) {
    // The size of the whole string, so text the string held before the stream was made counts too.
    return static_cast<gint64>(OutOf(stream).size());
}

GMimeStream* StreamSubstream(GMimeStream*, gint64, gint64) {
    return nullptr;
}

void corvane_string_stream_class_init(CorvaneStringStreamClass* klass) {
    GMimeStreamClass* stream = &klass->parentClass;
    stream->read = StreamRead;
    stream->write = StreamWrite;
    stream->flush = StreamFlush;
    stream->close = StreamClose;
    stream->eos = StreamEos;
    stream->reset = StreamReset;
    stream->seek = StreamSeek;
    stream->tell = StreamTell;
    stream->length = StreamLength;
    stream->substream = StreamSubstream;
}

void corvane_string_stream_init(CorvaneStringStream* self) {
    // Stays null until NewStringStream sets it, before the stream is handed out.
    self->out = nullptr;
}

} // namespace

namespace corvane::compose {

GObjectPtr<GMimeStream> NewStringStream(std::string& out) {
    EnsureGMimeStarted();
    auto* self = static_cast<CorvaneStringStream*>(g_object_new(corvane_string_stream_get_type(), nullptr));
    self->out = &out;
    g_mime_stream_construct(&self->parent, 0, -1);
    return GObjectPtr<GMimeStream>(&self->parent);
}

} // namespace corvane::compose
