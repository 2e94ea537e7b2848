#!/usr/bin/env python3
"""Writes the program's own pictures (src/Forms/Pictures/svg/): the program
picture, the tray pictures and the fallbacks of the menu pictures that are
shown when the desktop's icon theme lacks a name. Run from the top folder;
the output is committed."""
import os
import re

OUT = os.path.join('src', 'Forms', 'Pictures', 'svg')
BLUE, DARK, LIGHT = '#2f6db5', '#1d3f6e', '#eaf2fb'
RED, GREEN, ORANGE, GREY, YELLOW = '#d93b30', '#2e9a48', '#f08a1c', '#6b7480', '#f7c325'


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            + body + '\n</svg>\n')


def envelope(x=3, y=8, w=26, h=18, fill=LIGHT, stroke=BLUE):
    r = x + w
    b = y + h
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="2" fill="{fill}" stroke="{stroke}" stroke-width="2"/>'
            f'<path d="M{x+1} {y+1} L{x+w/2} {y+h*0.6} L{r-1} {y+1}" fill="none" stroke="{stroke}" stroke-width="2" '
            f'stroke-linejoin="round"/>'
            f'<path d="M{x+1} {b-1} L{x+w*0.38} {y+h*0.48} M{r-1} {b-1} L{x+w*0.62} {y+h*0.48}" fill="none" '
            f'stroke="{stroke}" stroke-width="1.2"/>')


def badge(cx, cy, r, fill, mark=''):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="#ffffff" stroke-width="1.5"/>' + mark


def exclamation(cx, cy):
    return (f'<rect x="{cx-1.3}" y="{cy-5}" width="2.6" height="6" rx="1" fill="#ffffff"/>'
            f'<circle cx="{cx}" cy="{cy+3.3}" r="1.4" fill="#ffffff"/>')


def cycle_arrows(cx, cy, r, color):
    return (f'<path d="M{cx-r} {cy} A{r} {r} 0 0 1 {cx+r*0.7} {cy-r*0.7}" fill="none" stroke="{color}" stroke-width="2.2"/>'
            f'<path d="M{cx+r} {cy} A{r} {r} 0 0 1 {cx-r*0.7} {cy+r*0.7}" fill="none" stroke="{color}" stroke-width="2.2"/>'
            f'<path d="M{cx+r*0.7+3} {cy-r*0.7-1} l-3.5 -2.5 l0 5 z" fill="{color}" transform="rotate(45 {cx+r*0.7} {cy-r*0.7})"/>'
            f'<path d="M{cx-r*0.7-3} {cy+r*0.7+1} l3.5 2.5 l0 -5 z" fill="{color}" transform="rotate(45 {cx-r*0.7} {cy+r*0.7})"/>')


def document(fill='#ffffff', stroke=GREY):
    return (f'<path d="M7 3 H20 L26 9 V29 H7 Z" fill="{fill}" stroke="{stroke}" stroke-width="2" stroke-linejoin="round"/>'
            f'<path d="M20 3 V9 H26" fill="none" stroke="{stroke}" stroke-width="2" stroke-linejoin="round"/>')


def lines(x1=10, x2=23, ys=(14, 18, 22), color=GREY):
    return ''.join(f'<path d="M{x1} {y} H{x2}" stroke="{color}" stroke-width="1.6"/>' for y in ys)


def gear(color=GREY):
    teeth = ''.join(f'<rect x="14" y="2" width="4" height="7" rx="1" fill="{color}" transform="rotate({a} 16 16)"/>'
                    for a in range(0, 360, 45))
    return teeth + f'<circle cx="16" cy="16" r="9" fill="{color}"/><circle cx="16" cy="16" r="4" fill="#ffffff"/>'


def cross(color=RED, width=4):
    return f'<path d="M8 8 L24 24 M24 8 L8 24" stroke="{color}" stroke-width="{width}" stroke-linecap="round"/>'


def plus(color=GREEN):
    return f'<path d="M16 6 V26 M6 16 H26" stroke="{color}" stroke-width="5" stroke-linecap="round"/>'


def arrow(direction, color=BLUE):
    paths = {'down': 'M16 4 V22 M8 15 L16 23 L24 15', 'up': 'M16 28 V10 M8 17 L16 9 L24 17',
             'right': 'M4 16 H22 M15 8 L23 16 L15 24', 'left': 'M28 16 H10 M17 8 L9 16 L17 24'}
    return f'<path d="{paths[direction]}" fill="none" stroke="{color}" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>'


def circle_sign(fill, sign):
    return f'<circle cx="16" cy="16" r="13" fill="{fill}"/>' + sign


def window(title=BLUE):
    return (f'<rect x="3" y="5" width="26" height="22" rx="2" fill="#ffffff" stroke="{GREY}" stroke-width="2"/>'
            f'<rect x="4" y="6" width="24" height="5" fill="{title}"/>')


def globe(color=BLUE):
    return (f'<circle cx="16" cy="16" r="12" fill="{LIGHT}" stroke="{color}" stroke-width="2"/>'
            f'<ellipse cx="16" cy="16" rx="5" ry="12" fill="none" stroke="{color}" stroke-width="1.6"/>'
            f'<path d="M4 16 H28 M6 10 H26 M6 22 H26" stroke="{color}" stroke-width="1.4"/>')


def server(color=GREY):
    return ''.join(f'<rect x="6" y="{y}" width="20" height="7" rx="1.5" fill="{LIGHT}" stroke="{color}" stroke-width="2"/>'
                   f'<circle cx="10" cy="{y+3.5}" r="1.3" fill="{GREEN}"/>' for y in (4, 12.5, 21))


def tube(d, color, width=3.4):
    # A light line edged in colour: it reads on light and on dark backgrounds.
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="{d}" fill="none" stroke="{LIGHT}" stroke-width="{width - 2}" stroke-linecap="round" stroke-linejoin="round"/>')


def speaker(color=BLUE):
    return (f'<path d="M5 12 H10 L17 6 V26 L10 20 H5 Z" fill="{LIGHT}" stroke="{color}" stroke-width="2" stroke-linejoin="round"/>'
            + tube('M21 11 Q24 16 21 21 M24.5 8 Q29.5 16 24.5 24', color))


def keyboard(color=GREY):
    keys = ''.join(f'<rect x="{x}" y="{y}" width="3" height="3" fill="{color}"/>' for y in (11, 16) for x in range(6, 26, 4))
    return (f'<rect x="2" y="7" width="28" height="18" rx="2" fill="{LIGHT}" stroke="{color}" stroke-width="2"/>' + keys
            + f'<rect x="9" y="20.5" width="14" height="2.5" fill="{color}"/>')


def network(color=BLUE):
    return (tube('M16 9 L7 23 M16 9 L25 23 M7 23 H25', color)
            + ''.join(f'<rect x="{x-4}" y="{y-3.5}" width="8" height="7" rx="1.2" fill="{LIGHT}" stroke="{color}" stroke-width="2"/>'
                      for x, y in ((16, 8), (7, 24), (25, 24))))


def toolbar():
    return (f'<rect x="2" y="9" width="28" height="14" rx="2" fill="{LIGHT}" stroke="{GREY}" stroke-width="2"/>'
            + ''.join(f'<rect x="{x}" y="12" width="6" height="8" rx="1" fill="{BLUE}"/>' for x in (5, 13, 21)))


def usb_drive():
    return (f'<rect x="9" y="11" width="14" height="19" rx="2" fill="{BLUE}"/>'
            f'<rect x="11" y="2" width="10" height="10" fill="#ffffff" stroke="{GREY}" stroke-width="2"/>'
            f'<rect x="13" y="5" width="2" height="2" fill="{GREY}"/><rect x="17" y="5" width="2" height="2" fill="{GREY}"/>')


def select_all(color=BLUE):
    return (f'<rect x="4" y="4" width="24" height="24" fill="{LIGHT}" stroke="{color}" stroke-width="2" stroke-dasharray="3 2"/>'
            + lines(8, 24, (11, 16, 21), color))


def split_window():
    return window() + f'<path d="M16 11 V26" stroke="{BLUE}" stroke-width="2"/>'


def copy_documents():
    return (f'<rect x="4" y="3" width="15" height="19" rx="1" fill="#ffffff" stroke="{GREY}" stroke-width="2"/>'
            f'<rect x="13" y="10" width="15" height="19" rx="1" fill="#ffffff" stroke="{BLUE}" stroke-width="2"/>')


def mail_with(overlay, fill=LIGHT, stroke=BLUE):
    return envelope(2, 5, 24, 16, fill, stroke) + overlay


# Menu pictures: number -> (theme name, fallback drawing).
MENU = {
    0: ('preferences-system', gear()),
    1: ('edit-delete', cross()),
    2: ('list-add', plus()),
    3: ('network-server', server()),
    4: ('document-preview', window() + lines(7, 25, (15, 19, 23))),
    5: ('application-exit', f'<rect x="5" y="4" width="13" height="24" rx="1" fill="{LIGHT}" stroke="{GREY}" stroke-width="2"/>' + arrow('right', RED)),
    6: ('internet-web-browser', globe()),
    7: ('internet-mail', envelope()),
    8: ('preferences-other', gear(BLUE)),
    9: ('window-new', window()),
    10: ('mail-receive', mail_with(arrow('down', GREEN).replace('M16 4 V22', 'M25 12 V28').replace('M8 15 L16 23 L24 15', 'M20 23 L25 28 L30 23'))),
    11: ('help-about', circle_sign(BLUE, '<rect x="14" y="13" width="4" height="11" rx="1" fill="#ffffff"/><circle cx="16" cy="8.5" r="2.3" fill="#ffffff"/>')),
    12: ('view-refresh', cycle_arrows(16, 16, 10, GREEN)),
    13: ('media-playback-start', f'<path d="M9 5 L26 16 L9 27 Z" fill="{GREEN}"/>'),
    14: ('document-save-as', f'<rect x="4" y="4" width="24" height="24" rx="2" fill="{BLUE}"/><rect x="9" y="4" width="14" height="9" fill="#ffffff"/><rect x="8" y="18" width="16" height="10" fill="{LIGHT}"/>'),
    15: ('text-html', document() + '<path d="M12 15 L9 19 L12 23 M21 15 L24 19 L21 23 M18 14 L15 24" fill="none" stroke="#2f6db5" stroke-width="2"/>'),
    16: ('document-properties', document() + lines(10, 16, (13, 17, 21), BLUE) + lines(18, 23, (13, 17, 21))),
    17: ('window-close', window() + '<path d="M11 15 L21 24 M21 15 L11 24" stroke="#d93b30" stroke-width="3" stroke-linecap="round"/>'),
    18: ('mail-message-new', mail_with(badge(25, 24, 6, GREEN, '<path d="M25 20.5 V27.5 M21.5 24 H28.5" stroke="#ffffff" stroke-width="2"/>'))),
    19: ('mail-reply-sender', mail_with('<path d="M30 29 Q30 21 21 21 V17 L14 23 L21 29 V25 Q27 25 30 29 Z" fill="#2e9a48"/>')),
    20: ('mail-mark-read', mail_with(badge(25, 24, 6, GREEN, '<path d="M22 24 L24.5 26.5 L28.5 21.5" fill="none" stroke="#ffffff" stroke-width="2"/>'))),
    21: ('text-x-log', document() + lines(10, 23, (12, 15, 18, 21, 24))),
    22: ('text-x-generic', document() + lines()),
    23: ('drive-removable-media', usb_drive()),
    24: ('document-export', document() + arrow('right', GREEN).replace('M4 16 H22', 'M12 20 H28').replace('M15 8 L23 16 L15 24', 'M22 14 L28 20 L22 26')),
    25: ('document-import', document() + arrow('left', BLUE).replace('M28 16 H10', 'M28 20 H12').replace('M17 8 L9 16 L17 24', 'M18 14 L12 20 L18 26')),
    26: ('preferences-system-network', network(GREY)),
    27: ('dialog-error', circle_sign(RED, '<path d="M11 11 L21 21 M21 11 L11 21" stroke="#ffffff" stroke-width="3.5" stroke-linecap="round"/>')),
    28: ('dialog-information', circle_sign(BLUE, '<rect x="14" y="13" width="4" height="11" rx="1" fill="#ffffff"/><circle cx="16" cy="8.5" r="2.3" fill="#ffffff"/>')),
    29: ('configure-toolbars', toolbar()),
    30: ('system-software-update', globe() + badge(24, 24, 6.5, ORANGE, '<path d="M24 27.5 V20.5 M21 23.5 L24 20.5 L27 23.5" fill="none" stroke="#ffffff" stroke-width="2"/>')),
    31: ('mail-mark-junk', mail_with(badge(25, 24, 6.5, RED, '<path d="M21 24 H29" stroke="#ffffff" stroke-width="2.5"/>'))),
    32: ('edit-select-all', select_all()),
    33: ('mail-mark-junk', mail_with(badge(25, 24, 6.5, RED, '<path d="M21 24 H29" stroke="#ffffff" stroke-width="2.5"/>'), LIGHT, GREY)),
    34: ('mail-read', envelope(fill='#ffffff', stroke=GREY)),
    35: ('mail-unread', envelope(fill=LIGHT, stroke=DARK) + badge(26, 8, 4.5, YELLOW)),
    36: ('edit-copy', copy_documents()),
    37: ('mail-receive', mail_with(badge(25, 24, 6.5, BLUE, '<path d="M23 21 V27 H27" fill="none" stroke="#ffffff" stroke-width="2"/>'))),
    38: ('document-open', f'<path d="M3 8 H12 L15 11 H29 V27 H3 Z" fill="{YELLOW}" stroke="{ORANGE}" stroke-width="1.5"/>'),
    39: ('mail-mark-unread', envelope() + badge(26, 8, 4.5, ORANGE)),
    40: ('mail-mark-read', envelope(fill='#ffffff', stroke=GREY) + badge(26, 8, 4.5, GREY)),
    41: ('go-next', arrow('right')),
    42: ('go-previous', arrow('left')),
    43: ('mail-send-receive', mail_with(cycle_arrows(25, 23, 5, GREEN))),
    44: ('view-split-left-right', split_window()),
    45: ('audio-volume-high', speaker()),
    46: ('edit-select-all', select_all(GREEN)),
    47: ('input-keyboard', keyboard()),
    48: ('network-workgroup', network()),
    49: ('applications-internet', globe(GREEN)),
}


def program():
    # An envelope on a rounded blue tile with a yellow signal dot.
    return (f'<rect x="1" y="1" width="30" height="30" rx="6" fill="{BLUE}"/>'
            + envelope(5, 9, 22, 15, '#ffffff', DARK) + badge(25, 8, 5, YELLOW))


def eye():
    # The right button of a password field: shows the typed text.
    return ('<path d="M2 16 Q16 3 30 16 Q16 29 2 16 Z" fill="#ffffff" stroke="' + GREY + '" stroke-width="2" '
            'stroke-linejoin="round"/>'
            f'<circle cx="16" cy="16" r="5.5" fill="{BLUE}"/><circle cx="16" cy="16" r="2.2" fill="{DARK}"/>')


def tray(overlay, stroke=DARK):
    return envelope(1, 6, 30, 20, '#ffffff', stroke) + overlay


TRAY_STATIC = {
    'tray-normal': tray(''),
    'tray-querying': tray(badge(24, 22, 8, BLUE, cycle_arrows(24, 22, 4.2, '#ffffff'))),
    'tray-error': tray(badge(24, 22, 8, RED, exclamation(24, 22))),
}


def tray_new_mail(step):
    # Seven distinct frames: the new-mail dot grows and brightens.
    radius = 4 + step * 0.7
    colors = ['#f7b500', '#f8a800', '#f99b00', '#fa8e00', '#fb8100', '#fc7400', '#fd6700']
    return tray(badge(24, 9, radius, colors[step]), BLUE)


def tidy(body):
    # Whole numbers and at most two decimals keep the files readable.
    return re.sub(r'\d+\.\d{3,}', lambda m: f'{float(m.group(0)):.2f}'.rstrip('0').rstrip('.'), body)


def write(name, body):
    body = tidy(body)
    with open(os.path.join(OUT, name + '.svg'), 'w', encoding='utf-8') as f:
        f.write(svg(body))


def main():
    os.makedirs(OUT, exist_ok=True)
    write('program', program())
    write('reveal-password', eye())
    for name, body in TRAY_STATIC.items():
        write(name, body)
    for step in range(7):
        write(f'tray-newmail-{step}', tray_new_mail(step))
    for index, (_, body) in MENU.items():
        write(f'menu-{index:02d}', body)
    with open(os.path.join(OUT, '..', 'MenuThemeNames.inc'), 'w', encoding='utf-8') as f:
        f.write('// Written by tools/gen_pictures.py: the icon-theme name of each menu picture.\n')
        for index in range(len(MENU)):
            f.write(f'"{MENU[index][0]}",\n')


if __name__ == '__main__':
    main()
