# Writes the definition templates "ini7100.def" (program types 1 and 4) and
# "ini7140.def" (program type 2): every key the program reads or writes,
# with its number of values and its default. Beside them it writes the
# default definitions that "New definition" starts from: "euro.vdf" in the
# folders "vdf_31" (types 1 and 4) and "vdf_34" (type 2), the template's
# European defaults (230 V, 50 Hz, the EN 50160 limits) under their own
# description, and "def-file.ini", the list the default-definition chooser
# offers. Run it after changing the tables below; the templates are
# installation data kept in the tree.
import os

OFF = "1000000000.000000"
# EN 50160 harmonic voltage limits, percent of the nominal voltage.
EN50160_HARMONICS = {2: 2.0, 3: 5.0, 4: 1.0, 5: 6.0, 6: 0.5, 7: 5.0, 8: 0.5, 9: 1.5, 10: 0.5, 11: 3.5, 12: 0.5,
                     13: 3.0, 14: 0.5, 15: 0.5, 16: 0.5, 17: 2.0, 18: 0.5, 19: 1.5, 20: 0.5, 21: 0.5, 22: 0.5,
                     23: 1.5, 24: 0.5, 25: 1.5}

# Built-in tolerance curves: K1, K2, K3 and the control points' x then y
# (x the decimal logarithm of the duration in seconds).
CBEMA_KEYS = ["const_K1", "const_K2", "const_K3", "cbema_xo", "cbema_x1", "cbema_x2", "cbema_yo", "cbema_y1",
              "cbema_y2"]
CBEMA_UPPER = [106.0, -0.2573, 1.3813, -4.0, -1.777, 0.301, 300.0, 115.0, 106.0]
CBEMA_LOWER = [87.0, 1.5564, 1.3994, -2.07918, -1.777, 0.301, 0.0, 30.0, 87.0]
ANSI_UPPER = [(-3.69897, 300.0), (-2.0, 200.0), (-0.30103, 120.0), (2.0, 110.0)]
ANSI_LOWER = [(-1.69897, 0.0), (0.30103, 70.0), (1.0, 80.0), (2.0, 90.0)]

def sensors(first):
    names = ["UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"]
    return [("CHSensortype%d" % (i + 1), '"%s %s 1.000000"' % (n, first)) for i, n in enumerate(names)]


# The template itself (description None), or a definition of its defaults
# under the description given.
def template(device_type, sensor_range, description=None):
    sections = [
        ("[General]", [
            ("description", '"%s"' % ("Default" if description is None else description)),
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
        ("[Hardware]", sensors(sensor_range) + [("Compute3rdCurrent", ["0"]), ("DCcoupling", ["0"])]),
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
        # Memory areas (bytes) and memory management of the collections.
        ("[Memory]",
         [(k, ["10485760"]) if i == 0 else (k, ["0"])
          for c in ("en", "td", "tl", "tsh", "tvs", "trg", "rund", "trans")
          for i, k in enumerate((c + "Memory", c + "MemoryManagement"))]),
        ("[Recording]", [
            # Whole steps of what each generation records, so that a
            # template opened and confirmed keeps its counts: 100 ms of
            # 6400 samples/s, 200 ms of ripple control, 3 s of harmonics.
            ("MeanInterval", ["640"]),
            ("RundInterval", ["2048"]),
            ("RundInterval2k", ["0.200000"]),
            ("HarmInterval2k", ["3.000000"]),
            ("RecRmsCont", ["0"]),
            ("RecHarmCont", ["0"]),
            ("TLinterval", ["3600.000000"]),
            ("NrOfTvs", ["0"]),
            ("NrOfHarm2k", ["0"]),
            ("NrOfMeans", ["0"]),
            ("NrofRund", ["0"]),
            ("NrofRund2k", ["0"]),
            ("pointstodisc", ["0"]),
            ("NrofTrans", ["0"]),
            # Pretriggers count before the trigger; the transient one is
            # stored negated (0 or below).
            ("RmsPostTrig", ["50"]),
            ("HarmPostTrig", ["50"]),
            ("HarmPostTrig2k", ["50"]),
            ("RundPTrig", ["10"]),
            ("RundPTrig2k", ["10"]),
            ("XtPostTrig", ["205"]),
            ("TransPTrig", ["-128"]),
            ("RuMittfreq", ["187.300003"]),
            ("RmsHoldOff", ["1.000000"]),
            ("HarmHoldOff", ["1.000000"]),
            ("RundHoldOff", ["10.000000"]),
            ("XtHoldOff", ["3.000000"]),
            ("TransHoldOff", ["10.000000"]),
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
        # The rest of the trigger panel: harmonic levels of orders 2..50,
        # distortion, ripple-control and transient levels, the slopes
        # (1 rising) and the digital inputs (bit masks of inputs 1..36).
        ("[Trigger panel]", [
            ("HarmTHD", [OFF]),
            ("ZwHarmTHD", [OFF]),
            ("harmtrigvect", [OFF] * 49),
            ("HarmTHDI", [OFF]),
            ("ZwHarmTHDI", [OFF]),
            ("harmtrigvectI", [OFF] * 49),
            ("UHarmabs", ["0"]),
            ("IHarmabs", ["0"]),
            ("XtTrigSlopevect", ["1"] * 8),
            ("RuTrigpegel", [OFF]),
            ("RuTrigpegelN", [OFF]),
            ("RuTrigpegel2", [OFF]),
            ("RuTrigpegel2N", [OFF]),
            ("RuMittfreq", ["175.000000"]),
            ("RuBandBreite", ["3.500000"]),
            ("Transpegel", [OFF]),
            ("TransTrigTransOrNot", ["0"]),
            ("TimeTrigTnOrNot", ["0"]),
            ("DItrg", ["0"] * 3),
            ("DIactive", ["0"] * 3),
        ] + [("DIName%d" % n, '""') for n in range(1, 37)] + [("DIConfig", ["170"] * 3)]),
        # Limits of the nominal and limit values panel (percent of the nominal
        # voltage or frequency deviations from 100 %) and the EN 50160
        # harmonic voltage limits of orders 2 to 50.
        ("[Limits]", [
            ("PeakDemandLoadCurr", ["0.000000"]),
            ("DipThreshold", ["90.000000"]),
            ("SwellThreshold", ["110.000000"]),
            ("Hysteresis", ["2.000000"]),
            ("SlidingRef", ["0"]),
            ("FullCycle", ["1"]),
            ("Overvoltage100", ["110.000000"]),
            ("VFall100", ["85.000000"]),
            ("FreqOption95", ["1"]),
            ("Freqlim95plus", ["1.000000"]),
            ("Freqlim95minus", ["1.000000"]),
            ("Freqlimplus", ["4.000000"]),
            ("Freqlimminus", ["6.000000"]),
            ("PltOptionSliding", ["0"]),
            ("Plt", ["1.000000"]),
            ("Eventlim", ["100"]),
            ("Vsymlim", ["2.000000"]),
            ("harmlim", ["%f" % EN50160_HARMONICS.get(n, 0.0) for n in range(2, 51)]),
            ("THDlimit", ["8.000000"]),
            ("FastVtranslim", ["5.000000"]),
            ("SteadyVoltage", ["3.000000"]),
            ("MinSteadyTime", ["1.000000"]),
            ("MinVoltDifference", ["1.000000"]),
        ]),
        # Voltage tolerance curves: the active kind (1 CBEMA-type, 0
        # ANSI-type), the CBEMA-type constants and control points of the
        # upper and lower curve, the ANSI-type corners (x as the decimal
        # logarithm of the duration in seconds, y in percent).
        ("[Tolerance curves]", [("active_cbema", ["1"])] + [
            (key, ["%f" % value]) for suffix, curve in (("", CBEMA_UPPER), ("_down", CBEMA_LOWER))
            for key, value in zip([k + suffix for k in CBEMA_KEYS], curve)] + [
            ("ansi_up_x", ["%f" % x for x, _ in ANSI_UPPER]),
            ("ansi_up_y", ["%f" % y for _, y in ANSI_UPPER]),
            ("ansi_down_x", ["%f" % x for x, _ in ANSI_LOWER]),
            ("ansi_down_y", ["%f" % y for _, y in ANSI_LOWER]),
        ]),
    ]
    out = []
    first = {}
    for head, keys in sections:
        out.append(head)
        for key, values in keys:
            # A definition file is laid out as the program writes it: a key
            # the template names twice ("RuMittfreq") carries the values of
            # its first entry both times, as the program reads them.
            if description is not None:
                values = first.setdefault(key, values)
            out.append(key)
            out.extend([values] if isinstance(values, str) else values)
    return "\r\n".join(out) + "\r\n"


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "config")
# The description in the settings editor's stored form: rows "label@text",
# the labels the editor offers for a new definition, one line each (a quoted
# value spans lines in a definition file).
EUROPE = "\r\n".join(["Location@", "Feeder@", "Customer@", "Operator@",
                      "Remark@Europe: 230 V, 50 Hz, EN 50160 limits"])
for name, folder, device_type, sensor_range in (("ini7100.def", "vdf_31", 4, "AUTO"), ("ini7140.def", "vdf_34", 1, "---")):
    with open(os.path.join(here, name), "w", newline="") as f:
        f.write(template(device_type, sensor_range))
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, "euro.vdf"), "w", newline="") as f:
        f.write(template(device_type, sensor_range, EUROPE))
with open(os.path.join(here, "def-file.ini"), "w", newline="") as f:
    f.write("[Europe]\r\nname=Europe 230 V 50 Hz\r\nfile=euro.vdf\r\n")
