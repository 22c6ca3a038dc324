#!/usr/bin/env python3
"""The shipped default definitions measure a plain 230 V supply as 230 V.

File > New definition starts from the program folder's default definition
(vdf_31/ for second-generation recorders, vdf_34/ for the first): its
channels carry a probe type and a scale of 1. The recorder of scripts/run
(scripts/recorder-start, the simulated inputs at 50 counts per volt of
scripts/run.scn) is given the hardware configuration that such a definition
translates to for the three phase voltages, records their 200 ms RMS values
and reads them back: each phase reads 230 V within 1 %.
Arguments: the source tree and the build folder.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_person_day_on_screen import Recorder  # noqa: E402


def channel_settings(path):
    """The probe type and scale of channels 1-3 of a definition file, the
    type as the program stores it for the file's device type."""
    text = open(path, errors="replace").read()
    device = re.search(r"^DeviceType\s*\r?\n\s*(\d+)", text, re.M)
    second_generation = device is not None and device.group(1) == "4"
    settings = []
    for channel in (1, 2, 3):
        words = re.search(r"^CHSensortype%d\s*\r?\n\s*\"([^\"]*)\"" % channel, text, re.M).group(1).split()
        probe = words[1] if len(words) > 1 else ""
        if second_generation and probe == "---":
            probe = "AUTO"
        elif not second_generation and probe in ("AUTO", "OFF"):
            probe = "---"
        settings.append((probe, float(words[2]) if len(words) > 2 else 1.0))
    return settings


def hardware_command(settings):
    values = lambda items: "".join(f"<value id='{i}'>{v}</value>" for i, v in enumerate(items))
    matrix = "".join(f"<value row='{r}' col='{c}'>{1 if r == c else 0}</value>" for r in range(3) for c in range(3))
    return ("<command type='set_hardware_configuration'><mask>7</mask><channels>3</channels>"
            f"<offsets>{values([0, 0, 0])}</offsets><scales>{values([s for _, s in settings])}</scales>"
            f"<matrix>{matrix}</matrix><probe_types>{values([p for p, _ in settings])}</probe_types>"
            "<transient_sample_rate>1000000</transient_sample_rate><probe_change_timeout>500</probe_change_timeout>"
            "</command>")


def phase_means(recorder, workdir):
    raw = os.path.join(workdir, "u.raw")
    recorder.send("<command type='get_capability_record_data'><reply_type>binary_xml</reply_type>"
                  "<measurement><name>volts</name><version>1</version></measurement><time><begin><seconds>0</seconds>"
                  "</begin><end><seconds>2147483647</seconds></end></time><collection id='0'><name>U</name>"
                  "</collection></command>", raw)
    read = subprocess.run([sys.executable, os.path.join(recorder.source, "app", "database", "optimized_sqlite", "tests",
                                                        "read_binary_reply.py"), raw], capture_output=True, text=True)
    values = {}
    for line in read.stdout.splitlines():
        fields = line.split()
        if len(fields) == 5:
            values.setdefault(int(fields[0]), []).append(float(fields[1]))
    return values


def measure(source, build, settings):
    recorder = Recorder(source, build)
    try:
        if recorder.root is None:
            return None, "the recorder did not start:\n" + "\n".join(recorder.said)
        capabilities = "".join(
            f"<capability><type>3</type><channel>{c}</channel><flags>2</flags><size><samples>600</samples></size>"
            f"<database><collection>U</collection><entity>{c + 1}</entity></database></capability>" for c in range(3))
        definition = ("<description>volts</description><MeasureVersion>1</MeasureVersion>"
                      "<command type='write_daemon_configuration'><flags><run>no</run><reset>yes</reset></flags>"
                      f"</command>{hardware_command(settings)}"
                      "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>"
                      f"<command type='request_capability'>{capabilities}</command>")
        reply = recorder.send("<command type='set_measurement'><measurement><name>volts</name><description>volts"
                              f"</description><data><![CDATA[{definition}]]></data></measurement></command>")
        if "<success/>" not in reply:
            return None, "set_measurement refused:\n" + reply
        reply = recorder.send("<command type='start_measurement'><measurement><name>volts</name><version>1</version>"
                              "</measurement></command>")
        if "<success/>" not in reply:
            return None, "start_measurement refused:\n" + reply + "\n" + recorder.log_tails()
        recorder.scenario("start")
        # The scenario's start keeps the simulated recorder's clock in its
        # 5 January of scripts/run.scn, at its pace: a start without the
        # recorder's scenario and speed once set it to the host's time.
        clock = recorder.send("<command type='get_time'/>")
        utc = clock[clock.find("<utc>"):]
        month = re.search(r"<month>(\d+)</month>", utc)
        day = re.search(r"<day>(\d+)</day>", utc)
        if not month or not day or (month.group(1), day.group(1)) != ("1", "5"):
            return None, "the scenario's start moved the recorder's clock off its simulated time:\n" + utc[:400]
        with tempfile.TemporaryDirectory() as workdir:
            # A loaded machine stores slowly: wait for 25 values a phase.
            deadline = time.monotonic() + 300
            while True:
                values = phase_means(recorder, workdir)
                if all(len(values.get(e, [])) >= 25 for e in (1, 2, 3)) or time.monotonic() > deadline:
                    break
                time.sleep(0.5)
        if not all(values.get(e) for e in (1, 2, 3)):
            return None, "no values stored:\n" + recorder.log_tails()
        return {e: sum(v[5:] or v) / len(v[5:] or v) for e, v in values.items() if e in (1, 2, 3)}, ""
    finally:
        recorder.stop()


def main():
    source, build = sys.argv[1], sys.argv[2]
    failed = False
    for folder in ("vdf_31", "vdf_34"):
        path = os.path.join(source, "velmora", "config", folder, "euro.vdf")
        settings = channel_settings(path)
        means, why = measure(source, build, settings)
        if means is None:
            print(f"{folder}: {why}")
            failed = True
            continue
        for entity, mean in sorted(means.items()):
            ok = abs(mean - 230) <= 2.3
            print(f"{folder}: L{entity} {settings[entity - 1]} reads {mean:.2f} V {'' if ok else '(not 230 V)'}")
            failed |= not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
