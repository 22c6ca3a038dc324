/* Request fields and reply building for the handlers; see pq_field.h. */
#include "pq_field.h"

#include <stdlib.h>

#include "pq_socket.h"
#include "pq_util.h"

// Succeeds only if exactly size bytes arrive; a short read and a read error both come back as
// PQ_ERR_TIMEOUT. An empty field succeeds without touching the socket.
int read_field(int fd, void *buffer, size_t size)
{
    if (size == 0)
        return 0;
    return read_timeout(fd, buffer, size, PQ_FIELD_TIMEOUT_MS) == static_cast<int>(size) ? 0 : PQ_ERR_TIMEOUT;
}

// On failure *value keeps its previous content, so callers must check the result before using it.
int read_u32(int fd, uint32_t *value)
{
    unsigned char w[4];
    int r = read_field(fd, w, sizeof w);
    if (r == 0)
        *value = pq_get_u32(w);
    return r;
}

int read_i32(int fd, int32_t *value)
{
    uint32_t u = 0;
    int r = read_u32(fd, &u);
    // The cast keeps the bit pattern: 0xFFFFFFFE on the wire becomes -2.
    if (r == 0)
        *value = static_cast<int32_t>(u);
    return r;
}

int read_timestamp(int fd, timestamp_t *value)
{
    unsigned char w[8];
    int r = read_field(fd, w, sizeof w);
    if (r == 0)
        *value = pq_get_timestamp(w);
    return r;
}

int read_doubles(int fd, double *values, size_t count)
{
    int r = read_field(fd, values, count * sizeof(double));
    // Converts in place, each double over its own eight raw bytes, so no second buffer is needed.
    // After a failure the array holds no usable values.
    if (r == 0)
        for (size_t i = 0; i < count; i++)
            values[i] = pq_get_double(reinterpret_cast<unsigned char *>(&values[i]));
    return r;
}

// Must come before the other reply calls, since it sets the length they append at.
void reply_begin(reply_t *r)
{
    r->len = 0;
    reply_i32(r, PQ_OK);
}

void reply_u32(reply_t *r, uint32_t v)
{
    // A value that does not fit is left out whole and the length stays. After the 4-byte status
    // there is room for 31 more 32-bit values or 15 doubles.
    if (r->len + 4 <= sizeof r->bytes) {
        pq_put_u32(r->bytes + r->len, v);
        r->len += 4;
    }
}

void reply_i32(reply_t *r, int32_t v) { reply_u32(r, static_cast<uint32_t>(v)); }

void reply_double(reply_t *r, double v)
{
    if (r->len + 8 <= sizeof r->bytes) {
        pq_put_double(r->bytes + r->len, v);
        r->len += 8;
    }
}

void reply_capability_spec(reply_t *r, const capability_spec_t *spec)
{
    if (r->len + WIRE_CAPABILITY_SPEC <= sizeof r->bytes) {
        pq_put_capability_spec(r->bytes + r->len, spec);
        r->len += WIRE_CAPABILITY_SPEC;
    }
}

// Uses the unlocked write, so locking the send buffers is left to the caller.
void reply_send(int fd, const reply_t *r) { write_swbuf_unlocked(fd, r->bytes, r->len); }

void reply_ok(int fd)
{
    reply_t r;
    reply_begin(&r);
    reply_send(fd, &r);
}

int reply_block_begin(reply_block_t *r, size_t size)
{
    r->len = 0;
    r->size = size;
    // For a short block, bytes points into the struct itself, so the struct must not be copied or
    // moved between begin and send.
    r->bytes = size <= sizeof r->head ? r->head : static_cast<unsigned char *>(malloc(size));
    return r->bytes != nullptr ? 0 : PQ_ERR_NOMEM;
}

/* The next n bytes of the block, or NULL when the block is full. */
static unsigned char *block_room(reply_block_t *r, size_t n)
{
    // Space is reserved whole or not at all; a refused piece leaves len unchanged.
    if (r->len + n > r->size)
        return nullptr;
    unsigned char *p = r->bytes + r->len;
    r->len += n;
    return p;
}

void reply_block_data_spec(reply_block_t *r, const data_spec_t *ds)
{
    if (unsigned char *p = block_room(r, WIRE_DATA_SPEC))
        pq_put_data_spec(p, ds);
}

void reply_block_timestamp(reply_block_t *r, timestamp_t t)
{
    if (unsigned char *p = block_room(r, WIRE_TIMESTAMP))
        pq_put_timestamp(p, t);
}

void reply_block_data(reply_block_t *r, const data_t *v)
{
    if (unsigned char *p = block_room(r, WIRE_DATA))
        pq_put_data(p, v);
}

// Sends the len bytes actually filled, which can be fewer than the size asked for at the start.
void reply_block_send(int fd, reply_block_t *r, int take_lock)
{
    if (take_lock)
        write_swbuf(fd, r->bytes, r->len);
    else
        write_swbuf_unlocked(fd, r->bytes, r->len);
    // Only a block that outgrew head came from malloc; freeing head would corrupt the heap.
    if (r->bytes != r->head)
        free(r->bytes);
    r->bytes = nullptr;
}
