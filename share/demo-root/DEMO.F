System tools
Who is logged in

who~pause
Processes

ps -ef | more
Date and uptime

date~uptime~pause
Network and kernel

SUB-MENU


































































 15 
 14 
 11 
 1 
 1 
 7 
