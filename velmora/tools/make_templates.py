# Writes the definition templates "ini7100.def" (program types 1 and 4) and
# "ini7140.def" (program type 2): every key the program reads or writes,
# with its number of values and its default. Run it after changing the
# tables below; the templates are installation data kept in the tree.
import os

OFF = "1000000000.000000"


def sensors(first):
    names = ["UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"]
    return [("CHSensortype%d" % (i + 1), '"%s %s 1.000000"' % (n, first)) for i, n in enumerate(names)]


def template(device_type, sensor_range):
    sections = [
        ("[General]", [
            ("description", '"Default"'),
            ("version", '""'),
            ("DeviceType", [str(device_type)]),
            ("MeasureVersion", ["0"]),
            ("Messystem", ["0"]),
            ("nominalFreq", ["50.000000"]),
            ("FLICKER_HARM_VERKETTET", ["0"]),
            ("ApplyFlagging", ["0"]),
            ("automatic", ["0"]),
            ("Zeit_On_Off", ["0"]),
            ("TimeTrgStart", '"2000 01 01 00 00 00"'),
            ("MeasStart", '"2000 1 1 0 0 0"'),
            ("MeasEnd", '"2000 1 2 0 0 0"'),
            ("MeasPeriodStart", ["0"]),
            ("MeasPeriodEnd", ["0"]),
            ("nominalVoltage", ["230.000000"]),
        ]),
        ("[Hardware]", sensors(sensor_range)),
        ("[Feeders]",
         [("Abgang%d" % f, '""') for f in range(1, 13)] +
         [("Abgang%dPhase%d" % (f, p), '""') for f in range(1, 13) for p in range(1, 5)] +
         [("Aktiv%d" % f, ["1"]) for f in range(1, 13)] +
         [("Unit%d" % f, '"A"') for f in range(1, 13)] +
         [("Einheit", ["0"])]),
        # Voltage-event thresholds (percent of the nominal voltage, seconds)
        # and the record memories (bytes) of the feeder measurement.
        ("[Feeder measurement]", [
            ("Overvoltage", ["110.000000"]),
            ("VInterruption", ["1.000000"]),
            ("VFall", ["90.000000"]),
            ("ShortVintrlim", ["180.000000"]),
            ("mwMemory", ["10485760"]),
            ("mwMemoryManagement", ["0"]),
            ("cutMemory", ["10485760"]),
            ("cutMemoryManagement", ["0"]),
            # Channel types (voltage 0, clamp 1, transformer 2) and scale factors.
            ("Typ", ["0"] * 3 + ["1"] * 37),
            ("Faktor", ["1.000000"] * 40),
        ]),
        ("[Recording]", [
            ("MeanInterval", ["600"]),
            ("RundInterval", ["2048"]),
            ("RundInterval2k", ["0.000000"]),
            ("HarmInterval2k", ["0.000000"]),
            ("RecRmsCont", ["0"]),
            ("RecHarmCont", ["0"]),
        ]),
        ("[Triggers]", [
            ("RmsTrigvect", [OFF] * 12),
            ("RmsTrigvectMax", [OFF] * 12),
            ("RmsTrigvectdU", [OFF] * 12),
            ("deltaRmsTrigvectMin", [OFF] * 6),
            ("deltaRmsTrigvectMax", [OFF] * 6),
            ("deltaRmsTrigvectDelta", [OFF] * 6),
            ("XtTrigvect", [OFF] * 8),
            ("XtTrigvectA", [OFF] * 8),
            ("XtTrigvectB", [OFF] * 8),
            ("XtTrigvectC", [OFF] * 8),
            ("XtTrigvectD", [OFF] * 8),
            ("deltaXtdelta", [OFF] * 6),
            ("deltaXtpeak", [OFF] * 6),
            ("TimeTrgPeriod", [OFF]),
        ] + [(k, ["0"]) for k in (
            "HarmTrigXtOrNot", "RmsTrigXtOrNot", "XtTrigXtOrNot", "RndTrigXtOrNot", "TransTrigXtOrNot",
            "TimeTrigXtOrNot", "RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot",
            "RndTrigRndOrNot", "TimeTrigRndOrNot", "HarmTrigTvsOrNot", "TimeTrigTvsOrNot")]),
    ]
    out = []
    for head, keys in sections:
        out.append(head)
        for key, values in keys:
            out.append(key)
            out.extend([values] if isinstance(values, str) else values)
    return "\r\n".join(out) + "\r\n"


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "config")
for name, device_type, sensor_range in (("ini7100.def", 4, "AUTO"), ("ini7140.def", 1, "---")):
    with open(os.path.join(here, name), "w", newline="") as f:
        f.write(template(device_type, sensor_range))
