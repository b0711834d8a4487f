#!/usr/bin/env python3
# Independent answers for the convertor text tests: one request per input line, one answer per
# output line. Python's % formatting, socket.inet_aton, ipaddress, time.strftime and
# calendar.timegm are the references.
import calendar
import ipaddress
import socket
import sys
import time


def scaled(x, p):
    if x == 0:
        return '0'
    sign = '-' if x < 0 else ''
    d = abs(x)
    fmt = '%%.%dG' % p
    if d < 1:
        return sign + fmt % (d * 1000) + ' m'
    if d < 1000:
        return sign + fmt % d
    for limit, div, prefix in ((1e6, 1e3, ' K'), (1e9, 1e6, ' M'), (1e12, 1e9, ' G')):
        if d < limit:
            return sign + fmt % (d / div) + prefix
    return sign + fmt % (d / 1e12) + ' T'


def bitrate(x):
    for limit, div, unit in ((1000, 1, 'bps'), (1e6, 1e3, 'kbps'), (1e9, 1e6, 'Mbps')):
        if x < limit:
            return '%.3G %s' % (x / div, unit)
    return '%.3G Gbps' % (x / 1e9)


def address_range(first, last):
    a, b = ipaddress.IPv4Address(first), ipaddress.IPv4Address(last)
    if a == b:
        return str(a)
    if a < b:
        nets = list(ipaddress.summarize_address_range(a, b))
        if len(nets) == 1:
            return str(nets[0])
    return '%s-%s' % (a, b)


def answer(words):
    kind = words[0]
    if kind == 'G':
        return '%G' % float(words[1])
    if kind == 'scaled':
        return scaled(float(words[1]), int(words[2]))
    if kind == 'bitrate':
        return bitrate(float(words[1]))
    if kind == 'aton':
        try:
            return socket.inet_ntoa(socket.inet_aton(words[1]))
        except OSError:
            return 'refused'
    if kind == 'range':
        return address_range(int(words[1]), int(words[2]))
    if kind == 'strftime':
        t, ref = int(words[1]), int(words[2])
        tm = time.gmtime(t)
        fmt = '%b/%d/%Y %H:%M:%S'
        if ref:
            r = time.gmtime(ref)
            if r.tm_year == tm.tm_year:
                fmt = '%H:%M:%S' if (r.tm_mon, r.tm_mday) == (tm.tm_mon, tm.tm_mday) else '%b/%d %H:%M:%S'
        return time.strftime(fmt, tm)
    if kind == 'timegm':
        mo, d, y, h, mi, s = (int(w) for w in words[1:7])
        return str(calendar.timegm((y, mo, d, h, mi, s, 0, 0, 0)))
    return 'unknown request'


for line in sys.stdin:
    print(answer(line.split()))
