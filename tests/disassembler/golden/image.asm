; the image: nothing planted yet but a label
start:
