# What the door's start-up reads from the sample installation, as
# `quirdel --check QUIRDEL.CFG` prints it (startSeconds left out, it is the
# time of day). Source it; expected_check DOOR_DIR prints the lines.
expected_check() {  # DOOR_DIR
  cat <<EOF_CHECK
callerName=JOHN DOE
nodeNumber=1
bbsName=The Quirdel Sample BBS
sysopName=Sam Sysop
secondsAllowed=3600
comPort=0
irqNumber=0
fossilMode=0
baudRate=0
flowControl=0
noModem=1
ansiEnabled=1
soundEnabled=1
colourChoice=-1
soundChoice=-1
readDropFile=1
screenWidth=80
doorConfigPath=QUIRDEL.CFG
dropFilePath=DOOR.SYS
dropFileName=DOOR.SYS
dropFileDir=
libConfigPath=$1/BRONDEX.TXT
errorLogPath=$1/BRONDEX.ERR
scoreFilePath=QUIRDEL.SCR
configLine1Text=The Cryptogram Door
callerLine=serial
EOF_CHECK
}
