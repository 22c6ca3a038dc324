# Writes the trigger panel's resource file "velmora/uir/trigger.uir": the main
# panel (9), the pages RMS (3), waveform (1), transient (8), ripple control
# (7), harmonics (6), time (4), the digital-input panel (2) and the harmonics
# trigger-level editor (5). The control
# numbers are those of velmora/editors/trigger_resources.h; the threshold
# vectors take consecutive numbers so that element k is first + k. Texts
# come from the message file; the labels here are only placeholders.
import os

THRESHOLD = "update_dimm_control_float_value"
BOX = "update_control_int_value"


class Panel:
    def __init__(self, rid, name, title, height, width, callback=None, back=None, titlebar=True):
        self.rid, self.lines = rid, []
        self.lines += ["[Panel %d]" % rid, "ConstantName = %s" % name, 'Title = "%s"' % title,
                       "Height = %d" % height, "Width = %d" % width]
        if callback:
            self.lines.append("Callback = %s" % callback)
        if back is not None:
            self.lines.append("Attr.ATTR_BACKCOLOR = 0x%06X" % back)
        if not titlebar:
            self.lines.append("Attr.ATTR_TITLEBAR_VISIBLE = 0")
        self.lines.append("")

    def ctrl(self, cid, kind, name, top, left, width=None, height=None, label="", callback=None,
             data_type=None, value=None, attrs=()):
        out = ["[Panel %d Control %d]" % (self.rid, cid), "Type = %s" % kind, "ConstantName = %s" % name]
        if label is not None:
            out.append('Label = "%s"' % label)
        out += ["Top = %d" % top, "Left = %d" % left]
        if width is not None:
            out.append("Width = %d" % width)
        if height is not None:
            out.append("Height = %d" % height)
        if data_type:
            out.append("DataType = %s" % data_type)
        for key, val in attrs:
            out.append("Attr.%s = %s" % (key, val))
        if value is not None:
            out.append("Value = %s" % value)
        if callback:
            out.append("Callback = %s" % callback)
        self.lines += out + [""]

    def threshold(self, cid, name, top, left, default, attrs=()):
        self.ctrl(cid, "Numeric", name, top, left, 70, 20, label=None, callback=THRESHOLD, data_type="VAL_DOUBLE",
                  value="%g" % default, attrs=(("ATTR_CHECK_RANGE", 0),) + attrs)

    def box(self, cid, name, top, left, label):
        self.ctrl(cid, "CheckBox", name, top, left, 16, label=label, callback=BOX, data_type="VAL_INTEGER", value=0)

    def text(self, cid, name, top, left, width=120):
        self.ctrl(cid, "TextMessage", name, top, left, width, label=None, value='""')

    def button(self, cid, name, top, left, callback, width=90, label=""):
        self.ctrl(cid, "CommandButton", name, top, left, width, label=label, callback=callback)

    def event_button(self, cid, name, top, left, callback):
        self.ctrl(cid, "ToggleButton", name, top, left, 100, 24, label="", callback=callback, data_type="VAL_INTEGER",
                  value=0)

    def led(self, cid, name, top, left):
        self.ctrl(cid, "LED", name, top, left, 16, 16, label=None, data_type="VAL_INTEGER", value=1)

    def frame(self, cid, name, top, left, height, width, callback=None):
        self.ctrl(cid, "Decoration", name, top, left, width, height, label=None, callback=callback)


# The pages stand right under the tab row: a title bar of their own would cover it.
PAGE_BACK = 0xD4D0C8
# The ripple page's level rows, close enough that all four stand above its graph.
ROW = 24
# The harmonics page: graphs, then the field labels, then the fields at 430.
GRAPH_WIDTH = 360
HARM_LABEL_LEFT = 376
# The harmonic trigger-level editor's network rows under its TOR D2 rule.
NETWORK_TOP = 508
NETWORK_ROW = 30
NETWORK_FIELD_LEFT = 200
# The widest tab text, "[Ripple control]", fits inside the button's face.
TAB_WIDTH = 102


def main_panel():
    p = Panel(9, "TRIGPANEL", "Trigger", 520, 640, "TriggerPanel_CallBack")
    p.button(2, "TRIGPANEL_OK", 480, 530, "TriggerPanel_OK", 90, "OK")
    p.button(3, "TRIGPANEL_CANCEL", 480, 430, "TriggerPanel_Cancel", 90, "Cancel")
    tabs = ["TrigPanel_RmsTrig", "TrigPanel_OsziTrig", "TrigPanel_TransTrig", "TrigPanel_RndTrig",
            "TrigPanel_HarmTrig", "TrigPanel_TimeTrig"]
    for k, cb in enumerate(tabs):
        p.ctrl(4 + k, "ToggleButton", "TRIGPANEL_TAB%d" % (k + 1), 10, 10 + TAB_WIDTH * k, TAB_WIDTH, 26, label="", callback=cb,
               data_type="VAL_INTEGER", value=1)
    p.frame(10, "TRIGPANEL_PAGEFRAME", 34, 8, 424, 604, "TrigPanel_Rahmen")
    p.frame(11, "TRIGPANEL_STRIP", 10, 10, 26, TAB_WIDTH)
    p.text(12, "TRIGPANEL_TEXT", 486, 10, 300)
    return p


def rms_page():
    p = Panel(3, "RMSPAGE", "", 420, 600, back=PAGE_BACK, titlebar=False)
    p.box(2, "RMSPAGE_RMS", 380, 20, "RMS")
    p.box(3, "RMSPAGE_XT", 380, 200, "Waveform")
    p.text(4, "RMSPAGE_LABEL", 355, 20, 200)
    for k, (name, cb) in enumerate((("HIGH", "Trigger_RmsHighLimit"), ("LOW", "Trigger_RmsLowLimit"),
                                    ("CHANGE", "Trigger_RmsChange"))):
        p.event_button(5 + k, "RMSPAGE_EV_" + name, 10, 20 + 110 * k, cb)
    for k, name in enumerate(("LOW", "HIGH", "CHANGE")):
        p.led(8 + k, "RMSPAGE_LED_" + name, 14, 360 + 24 * k)
    for k, name in enumerate(("LOW", "HIGH", "CHANGE")):
        p.frame(11 + k, "RMSPAGE_MARK_" + name, 40, 10, 4, 100)
    p.text(14, "RMSPAGE_DESC1", 48, 20, 400)
    p.text(15, "RMSPAGE_DESC2", 66, 20, 400)
    p.button(16, "RMSPAGE_RESET", 380, 490, "Reset_EffektPanel", 90, "Reset")
    p.frame(17, "RMSPAGE_FRAME", 86, 10, 240, 580)
    rows = {"g1": 120, "pp1": 150, "g2": 180, "pp2": 210, "g3": 240}
    defaults = {"low": 90, "high": 110, "change": 5}
    vectors = (("low", 20, 32), ("high", 40, 52), ("change", 60, 72))
    for kind, first, delta in vectors:
        for e in range(12):
            row = ("g1", "g2", "g3")[e // 4]
            p.threshold(first + e, "RMSPAGE_%s_%d" % (kind.upper(), e), rows[row], 150 + 80 * (e % 4), defaults[kind])
        for e in range(6):
            row = "pp1" if e < 3 else "pp2"
            p.threshold(delta + e, "RMSPAGE_%s_PP_%d" % (kind.upper(), e), rows[row], 150 + 80 * (e % 3),
                        defaults[kind])
    # Row texts: first group, second group, first phase-to-phase row, third
    # group, and the second phase-to-phase row's text shown instead.
    for cid, row in ((80, "g1"), (81, "g2"), (82, "pp1"), (83, "g3"), (84, "pp2")):
        p.text(cid, "RMSPAGE_ROW_%d" % (cid - 79), rows[row], 20)
    # Column headings, 11 texts: L1 L2 L3 N over the four field columns with
    # "Channel" over the row texts and "Unit" over the units on the first
    # line; on the second, "Phase" over the row texts and L12 L23 L31 and
    # "Sum" over the columns of the phase-to-phase and power rows.
    first_line, second_line = 90, 104
    headings = [(first_line, 150 + 80 * k, 70) for k in range(4)]
    headings += [(first_line, 20, 120), (second_line, 20, 120), (first_line, 475, 50), (second_line, 390, 70)]
    headings += [(second_line, 150 + 80 * k, 70) for k in range(3)]
    for k, (top, left, width) in enumerate(headings):
        p.text(85 + k, "RMSPAGE_COLUMN_%d" % (k + 1), top, left, width)
    p.text(96, "RMSPAGE_UNIT_G1", rows["g1"], 475, 50)
    p.text(97, "RMSPAGE_UNIT_PP1", rows["pp1"], 395, 50)
    p.text(98, "RMSPAGE_UNIT_G2", rows["g2"], 475, 50)
    p.text(99, "RMSPAGE_UNIT_G3", rows["g3"], 475, 50)
    p.text(100, "RMSPAGE_UNIT_PP2", rows["pp2"], 395, 50)
    return p


def waveform_page():
    p = Panel(1, "OSZIPAGE", "", 420, 600, back=PAGE_BACK, titlebar=False)
    p.box(2, "OSZIPAGE_RMS", 380, 20, "RMS")
    p.box(3, "OSZIPAGE_XT", 380, 200, "Waveform")
    p.text(4, "OSZIPAGE_LABEL1", 355, 20, 200)
    p.button(5, "OSZIPAGE_DIGITAL", 350, 380, "show_digital", 110, "Digital inputs")
    names = (("LEVEL", "Trigger_OszPegel"), ("SINE", "Trigger_OszSinus"), ("PEAK", "Trigger_OszMax"),
             ("PHASE", "Trigger_OszPhase"), ("CURVE", "Trigger_OszKurve"))
    for k, (name, cb) in enumerate(names):
        p.event_button(6 + k, "OSZIPAGE_EV_" + name, 10, 10 + 105 * k, cb)
    for k, (name, _) in enumerate(names):
        p.led(11 + k, "OSZIPAGE_LED_" + name, 40, 50 + 105 * k)
    for k, (name, _) in enumerate(names):
        p.frame(16 + k, "OSZIPAGE_MARK_" + name, 36, 10, 4, 100)
    p.text(21, "OSZIPAGE_DESC1", 60, 20, 400)
    p.text(22, "OSZIPAGE_DESC2", 78, 20, 400)
    p.button(23, "OSZIPAGE_RESET", 380, 490, "Reset_AugenblickPanel", 90, "Reset")
    # The phase-to-phase frame holds its captions, the column headings over
    # its fields and both rows; each caption stands above its row.
    frame_top = 166
    p.frame(24, "OSZIPAGE_PP_FRAME", frame_top, 10, 124, 580)
    rows = {"g1": 110, "g2": 140, "pp1": 196, "pp2": 238}
    # The row texts ("Phase-to-phase 2" the longest) stand left of the fields.
    fields = 160
    for k in range(3):
        p.text(25 + k, "OSZIPAGE_TEXT_%d" % (k + 1), rows[("g1", "g2", "pp1")[k]], 20, 130)
    p.text(28, "OSZIPAGE_TEXT_4", rows["pp2"], 20, 130)
    # Column headings: L1 L2 L3 N over the four field columns, "Channel" over
    # the row texts; the last two carry no text.
    headings = [(fields + 100 * k, 60) for k in range(4)] + [(20, 120), (fields + 400, 40), (fields + 400, 40)]
    for k, (left, width) in enumerate(headings):
        p.text(29 + k, "OSZIPAGE_COLUMN_%d" % (k + 1), 94, left, width)
    p.text(36, "OSZIPAGE_UNIT_G1", rows["g1"], 556, 40)
    p.text(37, "OSZIPAGE_UNIT_G2", rows["g2"], 556, 40)
    for k in range(3):
        p.text(38 + k, "OSZIPAGE_UNIT_PP1_%d" % k, rows["pp1"], fields + 74 + 100 * k, 24)
        p.text(41 + k, "OSZIPAGE_UNIT_PP2_%d" % k, rows["pp2"], fields + 74 + 100 * k, 24)
    p.text(44, "OSZIPAGE_PP1_CAPTION", frame_top + 6, 20, 130)
    for k in range(3):
        p.text(45 + k, "OSZIPAGE_PP1_COLUMN_%d" % k, 176, fields + 100 * k, 60)
    p.text(48, "OSZIPAGE_PP2_CAPTION", rows["pp2"] - 19, 20, 130)
    defaults = {"LEVEL": 400, "SINE": 10, "PEAK": 400, "PHASE": 10, "CURVE": 10}

    def channel_fields(first, kind):
        for e in range(8):
            row = "g1" if e < 4 else "g2"
            p.threshold(first + e, "OSZIPAGE_%s_%d" % (kind, e), rows[row], fields + 100 * (e % 4), defaults[kind])

    def pp_fields(first, kind):
        for e in range(6):
            row = "pp1" if e < 3 else "pp2"
            p.threshold(first + e, "OSZIPAGE_%s_PP_%d" % (kind, e), rows[row], fields + 100 * (e % 3), defaults[kind])

    channel_fields(50, "LEVEL")
    for e in range(8):
        row = "g1" if e < 4 else "g2"
        p.ctrl(58 + e, "ToggleButton", "OSZIPAGE_SLOPE_%d" % e, rows[row], fields + 72 + 100 * (e % 4), 20, 20, label="",
               callback="ToggleButtonTriggerFlanke", data_type="VAL_INTEGER", value=0,
               attrs=(("ATTR_IMAGE_FILE", "RisingEdge.ico"),))
    channel_fields(66, "SINE")
    channel_fields(74, "PEAK")
    pp_fields(82, "PEAK")
    channel_fields(88, "PHASE")
    channel_fields(96, "CURVE")
    pp_fields(104, "CURVE")
    return p


def transient_page():
    p = Panel(8, "TRANSPAGE", "", 420, 600, back=PAGE_BACK, titlebar=False)
    p.threshold(2, "TRANSPAGE_LEVEL", 80, 200, 100)
    p.box(3, "TRANSPAGE_TRANS", 160, 20, "Transients")
    p.box(4, "TRANSPAGE_XT", 160, 200, "Waveform")
    p.box(5, "TRANSPAGE_MW", 160, 380, "RMS")
    p.text(6, "TRANSPAGE_LABEL", 135, 20, 200)
    for k in range(4):
        p.text(7 + k, "TRANSPAGE_TEXT_%d" % (k + 1), 20 + 20 * k if k < 2 else 80, 20 if k < 3 else 280, 170)
    p.button(11, "TRANSPAGE_RESET", 380, 490, "Reset_TransientePanel", 90, "Reset")
    return p


def ripple_page():
    p = Panel(7, "RNDPAGE", "", 420, 600, back=PAGE_BACK, titlebar=False)
    p.frame(2, "RNDPAGE_FRAME", 40, 10, 280, 580)
    p.text(3, "RNDPAGE_LEVEL_COLUMN", 60, 30, 80)
    for k in range(4):
        p.text(4 + k, "RNDPAGE_LEVEL_CAPTION_%d" % (k + 1), 80 + ROW * k, 120, 80)
    for k, name in enumerate(("LEVEL1", "LEVEL1N", "LEVEL2", "LEVEL2N")):
        p.threshold(8 + k, "RNDPAGE_" + name, 80 + ROW * k, 210, 1)
    for k in range(4):
        p.text(12 + k, "RNDPAGE_LEVEL_UNIT_%d" % (k + 1), 80 + ROW * k, 285, 40)
    # Frequency and bandwidth right of their captions ("Centre frequency" the longer).
    p.ctrl(16, "Numeric", "RNDPAGE_FREQ", 80, 440, 70, 20, label=None, callback="update_betrag_graph",
           data_type="VAL_DOUBLE", value=175, attrs=(("ATTR_CHECK_RANGE", 0),))
    p.ctrl(17, "Numeric", "RNDPAGE_BANDWIDTH", 80 + ROW, 440, 70, 20, label=None, callback="update_betrag_graph",
           data_type="VAL_DOUBLE", value=3.5, attrs=(("ATTR_CHECK_RANGE", 0),))
    p.text(18, "RNDPAGE_FREQ_CAPTION", 80, 310, 120)
    p.text(19, "RNDPAGE_BANDWIDTH_CAPTION", 80 + ROW, 310, 120)
    p.text(20, "RNDPAGE_FREQ_UNIT", 80, 515, 40)
    p.text(21, "RNDPAGE_BANDWIDTH_UNIT", 80 + ROW, 515, 40)
    p.text(22, "RNDPAGE_TEXT_1", 10, 20, 250)
    p.text(23, "RNDPAGE_TEXT_2", 10, 300, 250)
    p.text(24, "RNDPAGE_LABEL", 335, 20, 200)
    p.box(25, "RNDPAGE_RND", 360, 20, "Ripple control")
    p.box(26, "RNDPAGE_XT", 360, 200, "Waveform")
    p.ctrl(27, "Graph", "RNDPAGE_GRAPH", 80 + 4 * ROW + 4, 30, 540, 320 - (80 + 4 * ROW + 4), label="")
    p.button(28, "RNDPAGE_RESET", 380, 490, "Reset_RundsteuerPanel", 90, "Reset")
    return p


def beside(top, left=HARM_LABEL_LEFT):
    """A field's label left of it, on its line, in place of above it (the
    harmonics page's rows stand too close for a label above each)."""
    return (("ATTR_LABEL_LEFT", left), ("ATTR_LABEL_TOP", top + 3))


def harmonics_page():
    p = Panel(6, "HARMPAGE", "", 420, 600, back=PAGE_BACK, titlebar=False)
    p.ctrl(2, "Graph", "HARMPAGE_GRAPH_U", 10, 10, GRAPH_WIDTH, 150, label="", callback="cursor_update",
           attrs=(("ATTR_NUM_CURSORS", 1),))
    p.ctrl(3, "Graph", "HARMPAGE_GRAPH_I", 170, 10, GRAPH_WIDTH, 150, label="", callback="cursor_update2",
           attrs=(("ATTR_NUM_CURSORS", 1),))
    p.ctrl(4, "Numeric", "HARMPAGE_LEVEL_U", 30, 430, 70, 20, label="", callback="changeTriggerLim",
           data_type="VAL_DOUBLE", value=0, attrs=beside(30))
    p.ctrl(5, "Numeric", "HARMPAGE_ORDER_U", 60, 430, 50, 20, label="", callback="harmnr_update",
           data_type="VAL_INTEGER", value=2, attrs=(("ATTR_MIN_VALUE", 2), ("ATTR_MAX_VALUE", 50)) + beside(60))
    p.text(6, "HARMPAGE_LABEL_U", 10, 430, 150)
    p.threshold(7, "HARMPAGE_THD_U", 90, 430, 8, beside(90))
    p.threshold(8, "HARMPAGE_ZWTHD_U", 120, 430, 8, beside(120))
    p.box(9, "HARMPAGE_TVS", 360, 20, "Harmonics")
    p.box(10, "HARMPAGE_XT", 360, 200, "Waveform")
    p.text(11, "HARMPAGE_LABEL_1", 335, 20, 200)
    p.text(12, "HARMPAGE_LABEL_2", 335, 300, 200)
    p.ctrl(13, "Numeric", "HARMPAGE_LEVEL_I", 190, 430, 70, 20, label="", callback="changeTriggerLim2",
           data_type="VAL_DOUBLE", value=0, attrs=beside(190))
    p.ctrl(14, "Numeric", "HARMPAGE_ORDER_I", 220, 430, 50, 20, label="", callback="harmnr_update2",
           data_type="VAL_INTEGER", value=2, attrs=(("ATTR_MIN_VALUE", 2), ("ATTR_MAX_VALUE", 50)) + beside(220))
    p.threshold(15, "HARMPAGE_THD_I", 250, 430, 20, beside(250))
    p.threshold(16, "HARMPAGE_ZWTHD_I", 280, 430, 20, beside(280))
    p.ctrl(17, "Ring", "HARMPAGE_RELABS_U", 150, 430, 80, label="", callback="Oberschw_SwitchRelAbs_U",
           data_type="VAL_INTEGER", attrs=(), value=None)
    p.lines[-2:-2] = ['Item.1 = "rel"|0', 'Item.2 = "abs"|1']
    p.ctrl(18, "Ring", "HARMPAGE_RELABS_I", 310, 430, 80, label="", callback="Oberschw_SwitchRelAbs_I",
           data_type="VAL_INTEGER", value=None)
    p.lines[-2:-2] = ['Item.1 = "rel"|0', 'Item.2 = "abs"|1']
    p.button(19, "HARMPAGE_EDIT_U", 60, 500, "Oberschw_EditTriggerLevel_U", 80, "...")
    p.button(20, "HARMPAGE_EDIT_I", 220, 500, "Oberschw_EditTriggerLevel_I", 80, "...")
    p.button(21, "HARMPAGE_RESET", 380, 490, "Reset_OberschwPanel", 90, "Reset")
    return p


def time_page():
    p = Panel(4, "TIMEPAGE", "", 420, 600, back=PAGE_BACK, titlebar=False)
    for k, name in enumerate(("YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND")):
        p.ctrl(2 + k, "Numeric", "TIMEPAGE_" + name, 60, 20 + 80 * k, 70, 20, label="", data_type="VAL_INTEGER",
               value=2000 if k == 0 else (1 if k < 3 else 0))
    for k, name in enumerate(("RND", "MW", "TN", "TVS", "XT")):
        p.box(8 + k, "TIMEPAGE_" + name, 200 + 30 * (k // 3), 20 + 180 * (k % 3), name)
    p.threshold(13, "TIMEPAGE_PERIOD", 120, 20, 3600)
    p.text(14, "TIMEPAGE_TEXT_1", 10, 20, 300)
    p.text(15, "TIMEPAGE_TEXT_2", 100, 20, 300)
    p.text(16, "TIMEPAGE_LABEL", 175, 20, 200)
    p.button(17, "TIMEPAGE_RESET", 380, 490, "Reset_ZeitPanel", 90, "Reset")
    return p


def digital_panel():
    p = Panel(2, "DIGPANEL", "Digital inputs", 400, 420)
    # The table's label stands above it, inside the panel.
    p.ctrl(2, "Table", "DIGPANEL_TABLE", 26, 10, 400, 324, label="", callback="toggle_high_low")
    p.button(3, "DIGPANEL_OK", 360, 320, "ok_dig", 90, "OK")
    p.button(4, "DIGPANEL_CANCEL", 360, 220, "cancel_dig", 90, "Cancel")
    return p


def level_editor_panel():
    """The harmonics trigger-level editor (a modal popup): the table of orders
    2 to 50, OK, Cancel, Reset, Default and TOR D2 (placed over each other at
    run time), the TOR D2 option and the network data below it."""
    p = Panel(5, "HARTRGLEV", "Harmonic trigger levels", 640, 360, "HarTrgLev_PanelCallback")
    p.ctrl(2, "Table", "HARTRGLEV_TABLE", 10, 10, 200, 440, label="", callback="HarTrgLev_TabelTriggerLevel")
    p.button(3, "HARTRGLEV_OK", 10, 220, "HarTrgLev_OK", 100, "OK")
    p.button(4, "HARTRGLEV_CANCEL", 40, 220, "HarTrgLev_Cancel", 100, "Cancel")
    p.button(5, "HARTRGLEV_RESET", 90, 220, "HarTrgLev_Reset", 100, "Reset")
    p.button(6, "HARTRGLEV_DEFAULT", 120, 220, "HarTrgLev_Default", 100, "Default")
    p.button(7, "HARTRGLEV_TORD2", 150, 220, "HarTrgLev_TorD2", 100, "TOR D2")
    p.ctrl(8, "BinarySwitch", "HARTRGLEV_TORD2_OPTION", 470, 10, 60, label="TOR D2",
           callback="HarTrgLev_TorD2_Option", data_type="VAL_INTEGER", value=0)
    network = (("RATED_CURRENT", "Rated current"), ("RATED_POWER", "Rated apparent power"),
               ("SHORT_CIRCUIT_POWER", "Short-circuit power"))
    # One row each: the label before the field, its unit after it; the
    # labels name the quantity and its symbol, too long to stand side by side.
    for k, (name, label) in enumerate(network):
        top = NETWORK_TOP + NETWORK_ROW * k
        p.ctrl(9 + k, "Numeric", "HARTRGLEV_" + name, top, NETWORK_FIELD_LEFT, 90, label=label, data_type="VAL_DOUBLE",
               attrs=(("ATTR_MIN_VALUE", 0), ("ATTR_MAX_VALUE", 1000000000), ("ATTR_PRECISION", 3),
                      ("ATTR_LABEL_LEFT", 10), ("ATTR_LABEL_TOP", top + 1)))
    for k in range(3):
        p.text(12 + k, "HARTRGLEV_TEXT%d" % (k + 1), NETWORK_TOP + NETWORK_ROW * k + 2, NETWORK_FIELD_LEFT + 96, 60)
    p.frame(15, "HARTRGLEV_NETWORK_BOTTOM", NETWORK_TOP + NETWORK_ROW * 3 + 4, 10, 2, 340)
    return p


def write():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "uir")
    head = ["; The trigger panel: main panel 9 with six tab buttons, the pages RMS (3),",
            "; waveform (1), transient (8), ripple control (7), harmonics (6) and time",
            "; (4) placed in it one at a time, and the digital-input panel (2) of the",
            "; waveform page, and the harmonics trigger-level editor (5). Written by",
            "; velmora/tools/make_trigger_uir.py.", ""]
    panels = [main_panel(), rms_page(), waveform_page(), transient_page(), ripple_page(), harmonics_page(),
              time_page(), digital_panel(), level_editor_panel()]
    with open(os.path.join(here, "trigger.uir"), "w", newline="\n") as f:
        f.write("\n".join(head + [line for p in panels for line in p.lines]))


write()
