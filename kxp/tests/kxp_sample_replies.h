// Replies as the recorder writes them (no declaration, two-blank indents,
// single-quoted attributes), for the query tests.
#ifndef KXP_SAMPLE_REPLIES_H
#define KXP_SAMPLE_REPLIES_H

#include <cstdint>
#include <cstring>
#include <string>

// A read_sensor_id command followed by a get_instrument_probe_data command
// that failed half-way.
static const char SensorAndProbeReply[] =
    "<command_set_result>\n"
    "  <user>\n"
    "    <name>anonymous</name>\n"
    "    <secret></secret>\n"
    "  </user>\n"
    "  <command type='read_sensor_id'>\n"
    "    <result>\n"
    "      <module handle='1'>\n"
    "        <sensor channel='0'>\n"
    "          <success/>\n"
    "          <text>PQ 1000A/1V</text>\n"
    "        </sensor>\n"
    "      </module>\n"
    "      <module handle='3'>\n"
    "        <sensor channel='1'>\n"
    "          <failure>Unable to get sensor id or string is not well formed</failure>\n"
    "        </sensor>\n"
    "        <sensor channel='2'>\n"
    "          <success/>\n"
    "          <text>CLAMP 10A</text>\n"
    "        </sensor>\n"
    "      </module>\n"
    "    </result>\n"
    "  </command>\n"
    "  <command type='get_instrument_probe_data'>\n"
    "    <result>\n"
    "      <module handle='0'>\n"
    "        <instrument_probe channel='5'>\n"
    "          <scale>\n"
    "            <success/>\n"
    "            <value>1.23457</value>\n"
    "          </scale>\n"
    "          <offset>\n"
    "            <failure>Unable to retrieve requested data</failure>\n"
    "          </offset>\n"
    "        </instrument_probe>\n"
    "      </module>\n"
    "    </result>\n"
    "  </command>\n"
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n"
    "</command_set_result>";

// A measurement command that failed with an id.
static const char FailureReply[] =
    "<command_set_result>\n"
    "  <command type='start_measurement'>\n"
    "    <result>\n"
    "      <failure id='44'>MEASUREMENT_ALREADY_ACTIVE</failure>\n"
    "    </result>\n"
    "  </command>\n"
    "</command_set_result>";

// XML part of a binary_xml capability record data reply.
static const char BinaryXmlReplyHeader[] =
    "<command_set_result>\n"
    "  <user>\n"
    "    <name>anonymous</name>\n"
    "    <secret></secret>\n"
    "  </user>\n"
    "  <command type='get_capability_record_data'>\n"
    "    <result>\n"
    "      <success/>\n"
    "      <measurement>\n"
    "        <name>week</name>\n"
    "        <version>2</version>\n"
    "      </measurement>\n"
    "      <collection id='0'>\n"
    "        <name>EN</name>\n"
    "        <begin>\n"
    "          <seconds>1700000000</seconds>\n"
    "          <nanoseconds>0</nanoseconds>\n"
    "        </begin>\n"
    "        <end>\n"
    "          <seconds>2147483647</seconds>\n"
    "          <nanoseconds>999999999</nanoseconds>\n"
    "        </end>\n"
    "      </collection>\n"
    "      <protocol_spec>Binary</protocol_spec>\n"
    "      <binary_spec>\n"
    "        <field id='0'>\n"
    "          <name>Entity</name>\n"
    "          <type>int</type>\n"
    "          <bytes>4</bytes>\n"
    "          <endian>little</endian>\n"
    "        </field>\n"
    "        <field id='1'>\n"
    "          <name>Value</name>\n"
    "          <type>double</type>\n"
    "          <bytes>8</bytes>\n"
    "          <endian>little</endian>\n"
    "        </field>\n"
    "      </binary_spec>\n"
    "    </result>\n"
    "  </command>\n"
    "</command_set_result>";

// One 24-byte little-endian sample record: entity, value, seconds,
// nanoseconds, status.
inline void AppendSampleRecord(std::string &out, int32_t entity, double value, uint32_t seconds,
                               uint32_t nanoseconds, uint32_t status)
{
    // Shifting takes the low byte first whatever the byte order of the machine running the tests.
    // 1700000000 is 0x6553F100 and is appended as 00 f1 53 65.
    auto put32 = [&](uint32_t v) {
        // The mask leaves a value from 0 to 255 before the narrowing to char. The last round
        // shifts by 24, so all four bytes are written even when the upper ones are zero.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    // The value travels as its bit pattern. A cast to an integer would convert the number instead,
    // turning 230.25 into 230.
    uint64_t bits;
    // Copying the bytes is the defined way to view a double as an integer; reading it through a
    // converted pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    // The conversion to unsigned wraps modulo 2^32, so a negative entity keeps its two's
    // complement bytes: -1 becomes ff ff ff ff.
    put32(static_cast<uint32_t>(entity));
    // Eight rounds on the 64-bit pattern, low byte first again. 230.25 has the pattern
    // 0x406CC80000000000 and is appended as 00 00 00 00 00 c8 6c 40.
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    // The order of these calls is the record layout: entity at offset 0, value at 4, seconds at
    // 12, nanoseconds at 16, status at 20. Writing field by field keeps out the padding that a
    // struct could get in front of its double.
    put32(seconds);
    put32(nanoseconds);
    // The record ends here at 24 bytes with no separator, so the next call continues directly
    // behind it. Zero bytes are ordinary content, so the length must come from out.size(), not
    // from a search for a terminator.
    put32(status);
}

#endif
